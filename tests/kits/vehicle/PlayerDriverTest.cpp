/*
 * Drives one car through simulated keys, pad and touch and checks what ends up in its inputs. A
 * simulated press goes through the input system to the driver component, which writes the car's
 * inputs in the fixed step, so the tests step the runtime between a press and its check. The tests
 * cover a held control and its release, a change of which car is the player's, and an autopilot on
 * the same car taking precedence while it is enabled.
 */
#include "kits/vehicle/PlayerDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Resources.h"
#include "engine/input/Input.h"
#include "engine/input/InputSimulator.h"
#include "engine/input/InputSystem.h"
#include "kits/vehicle/Autopilot.h"
#include "kits/vehicle/CarTemplate.h"
#include "kits/vehicle/RacingLine.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::Input;
using engine::InputSimulator;
using engine::Key;
using engine::PadAxis;

/// The player's car with the shipped input map, no physics world: the car still runs its drive step each fixed
/// step, which is where the driver writes.
class PlayerDriverTest : public testing_support::RuntimeFixture {
protected:
    // The resource root has to be set before the template is loaded. If the load fails, the fatal
    // assertion ends the set-up and the test body does not run, so no test meets a null car or
    // driver.
    void SetUp() override {
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        input = std::make_unique<engine::InputSystem>(runtime);
        carTemplate = engine::Resources::Load<vehicle::CarTemplate>("cars/Corvanta");
        ASSERT_NE(carTemplate, nullptr);
        car = &Spawn("Player Car", {.registerAsPlayer = true, .controllable = true, .engineRunning = true});
        driver = &car->Object().AddComponent<vehicle::PlayerDriver>();
        StepFrames(1);
    }
    // Input is reached through static calls and some tests end with keys still held, so the state
    // is reset here for the next test. The fixture's input system still exists at this point, as
    // members are destroyed after TearDown.
    void TearDown() override {
        Input::Reset();
    }

    // Every car is put at the same spot, which works because there is no physics world to push
    // them apart. Options the caller leaves out keep their defaults.
    vehicle::VehicleController& Spawn(const std::string& name, vehicle::SpawnOptions options) {
        vehicle::VehicleController& spawned =
            vehicle::VehicleSpawner::Spawn(runtime.ActiveScene(), carTemplate, {0.0f, 0.6f, 0.0f}, engine::IdentityRotation(), options);
        spawned.Object().SetName(name);
        return spawned;
    }

    // Members are destroyed in reverse order, so the input system goes before the prefs and the
    // log.
    testing_support::LogCapture log;
    testing_support::MemoryPrefs prefs;
    std::unique_ptr<engine::InputSystem> input;
    std::shared_ptr<const vehicle::CarTemplate> carTemplate;
    // Plain pointers to components on the spawned car's object; the fixture does not own them.
    vehicle::VehicleController* car = nullptr;
    vehicle::PlayerDriver* driver = nullptr;
};

TEST_F(PlayerDriverTest, KeysPadAndTouchZonesReachTheCar) {
    Input::SetScreenSize({1000.0f, 500.0f});
    const engine::TouchZoneId pedal = Input::AddTouchZone("Throttle", 1.0f);
    // The finger in the table lands at (900, 100), the middle of this rectangle.
    Input::PlaceTouchZone(pedal, {{800.0f, 0.0f}, {1000.0f, 200.0f}});
    const struct {
        const char* what;
        std::function<void()> press;
        std::function<void()> release;
        // Fields a row leaves out keep their default, so a row also fails if its control leaks
        // into another input.
        vehicle::VehicleInputs expected;  // after a second held
    } cases[] = {
        {"Up", [] { InputSimulator::KeyDown(Key::Up); }, [] { InputSimulator::KeyUp(Key::Up); }, {.throttle = 1.0f}},
        {"W", [] { InputSimulator::KeyDown(Key::W); }, [] { InputSimulator::KeyUp(Key::W); }, {.throttle = 1.0f}},
        {"Down", [] { InputSimulator::KeyDown(Key::Down); }, [] { InputSimulator::KeyUp(Key::Down); }, {.brake = 1.0f}},
        {"S", [] { InputSimulator::KeyDown(Key::S); }, [] { InputSimulator::KeyUp(Key::S); }, {.brake = 1.0f}},
        {"Space", [] { InputSimulator::KeyDown(Key::Space); }, [] { InputSimulator::KeyUp(Key::Space); }, {.handbrake = 1.0f}},
        {"Right", [] { InputSimulator::KeyDown(Key::Right); }, [] { InputSimulator::KeyUp(Key::Right); }, {.steer = 1.0f}},
        {"A", [] { InputSimulator::KeyDown(Key::A); }, [] { InputSimulator::KeyUp(Key::A); }, {.steer = -1.0f}},
        {"pad trigger", [] { InputSimulator::PadAxisMove(0, PadAxis::RightTrigger, 1.0f); },
         [] { InputSimulator::PadAxisMove(0, PadAxis::RightTrigger, 0.0f); }, {.throttle = 1.0f}},
        {"pad stick", [] { InputSimulator::PadAxisMove(0, PadAxis::LeftX, -1.0f); },
         [] { InputSimulator::PadAxisMove(0, PadAxis::LeftX, 0.0f); }, {.steer = -1.0f}},
        {"touch pedal", [] { InputSimulator::FingerDown(1, {900.0f, 100.0f}); },
         [] { InputSimulator::FingerUp(1, {900.0f, 100.0f}); }, {.throttle = 1.0f}},
    };
    // All rows share one car, so the check after each release also proves a clean start for the
    // next row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.press();
        StepSeconds(1.0);  // the keys' steering ramp takes over half a second to full lock
        EXPECT_NEAR(car->inputs.steer, c.expected.steer, 1e-3f);
        EXPECT_NEAR(car->inputs.throttle, c.expected.throttle, 1e-3f);
        EXPECT_NEAR(car->inputs.brake, c.expected.brake, 1e-3f);
        EXPECT_NEAR(car->inputs.handbrake, c.expected.handbrake, 1e-3f);
        EXPECT_TRUE(driver->Driving());
        EXPECT_EQ(car->AppliedInputs(), car->inputs.Quantized()) << "the car drove on what the driver wrote that step";
        c.release();
        StepSeconds(0.5);
        // An exact comparison: the steering must be fully back at centre, not just near it.
        EXPECT_EQ(car->inputs, vehicle::VehicleInputs{});
    }
}

TEST_F(PlayerDriverTest, AnotherCarIsNotDrivenAndTheCarIsLetGoWhenItStopsBeingThePlayers) {
    vehicle::VehicleController& other = Spawn("Other Car", {.controllable = true});
    auto& otherDriver = other.Object().AddComponent<vehicle::PlayerDriver>();
    // A value no key produces: 0 would mean the driver cleared the inputs, 1 that the key got
    // through.
    other.inputs.throttle = 0.3f;
    InputSimulator::KeyDown(Key::Up);
    StepFrames(5);
    EXPECT_FLOAT_EQ(car->inputs.throttle, 1.0f);
    EXPECT_FLOAT_EQ(other.inputs.throttle, 0.3f) << "keys drove a car that is not the player's";
    EXPECT_FALSE(otherDriver.Driving());

    // Up stays held across the handover, so the same press must leave the old car and reach the
    // new one without a fresh key event.
    vehicle::VehicleSpawner::RegisterPlayerVehicle(other, true, true);
    StepFrames(2);
    EXPECT_EQ(car->inputs, vehicle::VehicleInputs{}) << "the old car still holds the throttle";
    EXPECT_FALSE(driver->Driving());
    EXPECT_FLOAT_EQ(other.inputs.throttle, 1.0f);
}

TEST_F(PlayerDriverTest, TheAutopilotDrivesWhenItIsThereAndThePlayerWhenItIsSwitchedOff) {
    // The line starts at the car's x and z and runs straight, so following it takes little
    // steering, unlike the player's held Left.
    auto line = std::make_shared<vehicle::RacingLine>(
        vehicle::RacingLine::FromPath({{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 200.0f}}, /*closed=*/false));
    auto& pilot = car->Object().AddComponent<vehicle::Autopilot>();
    pilot.line = line;
    InputSimulator::KeyDown(Key::Left);
    InputSimulator::KeyDown(Key::Space);
    StepSeconds(0.5);
    EXPECT_FALSE(driver->Driving());
    EXPECT_EQ(car->inputs.handbrake, 0.0f) << "the player's handbrake reached a car the autopilot drives";
    // Only a bound, since half a second of Left is still short of full lock.
    EXPECT_GT(car->inputs.steer, -0.5f);

    // The keys are not pressed again. By the next checks Left has been held for a full second,
    // long enough for full lock.
    pilot.SetEnabled(false);
    StepSeconds(0.5);
    EXPECT_TRUE(driver->Driving());
    EXPECT_FLOAT_EQ(car->inputs.handbrake, 1.0f);
    EXPECT_NEAR(car->inputs.steer, -1.0f, 1e-3f);

    // The driver remembers which autopilot it found; a second one added, and then the first destroyed, still count.
    pilot.SetEnabled(true);
    auto& spare = car->Object().AddComponent<vehicle::Autopilot>();
    spare.line = line;
    StepSeconds(0.2);
    EXPECT_FALSE(driver->Driving());
    // The reference is dead after this call, so only the spare may be touched from here on.
    runtime.DestroyNow(pilot);
    StepSeconds(0.2);
    EXPECT_FALSE(driver->Driving()) << "the spare autopilot was not seen once the first one went";
    runtime.DestroyNow(spare);
    StepSeconds(0.2);
    EXPECT_TRUE(driver->Driving());
}

}  // namespace
