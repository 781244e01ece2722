/*
 * Drives cars with the autopilot on simulated physics and judges the result by what can be
 * measured afterwards: laps, distance travelled, slip, distance from the line and wall contacts.
 * The tests lay the ground, spawn a car, add the pilot as a component of that car and hand it a
 * line before the world is stepped. The lap suite samples the car after every frame, while the
 * others mostly step for some seconds and then look once. The determinism test uses no fixture and
 * compares the world hashes of two separate runs.
 */
#include "kits/vehicle/Autopilot.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "engine/core/Units.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "kits/vehicle/VehicleController.h"
#include "tests/kits/vehicle/VehicleTestScene.h"

namespace {

using vehicle::Autopilot;
using vehicle::VehicleController;
using vehicle_testing::TestTrack;

const char* const kShippedCars[] = {"Corvanta", "Dunemoth", "Ferrowind", "Gravelhorn", "Quillon", "Scarabond", "Strixa"};

// The parameter is a car's name, so a failure on one car is reported under its own test and the
// others still run.
class AutopilotLap : public vehicle_testing::VehicleFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(AutopilotLap, DriftsRoundTheLoopWithoutLeavingTheRoad) {
    const TestTrack track = vehicle_testing::HairpinLoop();
    vehicle_testing::AddFlatGround(SceneRef());
    vehicle_testing::AddWalls(SceneRef(), track);
    VehicleController& car = SpawnCar(GetParam(), 0.0f, 2.0f);
    auto& contacts = car.Object().AddComponent<testing_support::ContactRecorder>();
    auto& pilot = car.Object().AddComponent<Autopilot>();
    pilot.line = track.line;

    float widest = 0.0f, deepest = 0.0f;
    int driftSteps = 0, drifts = 0;
    bool wasDrifting = false;
    // The limit is 60 * 60 = 3600 frames, one minute at 60 frames a second. A car that never
    // finishes ends the loop there and fails the lap count below instead of hanging.
    for (int i = 0; i < 60 * 60 && pilot.LapsCompleted() < 1; ++i) {
        StepFrames(1);
        // The offset is measured at the pilot's own progress along the line, and its sign is
        // dropped so that a swing to either side counts.
        widest = std::max(widest, std::fabs(track.line->Offset(car.Object().Position(), pilot.Progress())));
        deepest = std::max(deepest, std::fabs(car.SlipAngle()));
        const bool drifting = car.IsDrifting();
        if (drifting) {
            ++driftSteps;
            EXPECT_GT(car.SpeedKmh(), 28.0f) << "the flag needs speed";
        }
        // Counts beginnings, not frames: the sum grows by 1 only where the flag turns on. Flags of
        // off, on, on, off, on give 2 drifts but 3 drift steps.
        drifts += drifting && !wasDrifting;
        wasDrifting = drifting;
    }
    EXPECT_EQ(pilot.LapsCompleted(), 1) << GetParam() << " within a minute";
    EXPECT_GE(drifts, 2) << "slides through more than one bend";
    // The total over the whole lap must pass 60 frames, one second, so a few flickers of the flag
    // are not enough.
    EXPECT_GT(driftSteps, 60);
    EXPECT_LT(widest, track.halfWidth) << "stays on the road";
    // The limit is in radians, about 74 degrees between where the car points and where it moves.
    EXPECT_LT(deepest, 1.3f) << "never spins";
    EXPECT_EQ(contacts.Count("collision-enter"), 0u) << "never touches a wall";
}

INSTANTIATE_TEST_SUITE_P(Table, AutopilotLap, ::testing::ValuesIn(kShippedCars));

class AutopilotTest : public vehicle_testing::VehicleFixture {
protected:
    void SetUp() override { vehicle_testing::AddFlatGround(SceneRef()); }
};

TEST_F(AutopilotTest, StopsAtTheEndOfAnOpenLine) {
    auto line = std::make_shared<vehicle::RacingLine>(
        vehicle::RacingLine::FromPath({{0, 0, 0}, {0, 0, 100}, {0, 0, 200}}, false));
    VehicleController& car = SpawnCar("Quillon");
    auto& pilot = car.Object().AddComponent<Autopilot>();
    pilot.line = line;
    StepSeconds(30.0);
    EXPECT_LT(car.SpeedKmh(), 1.0f);
    // The car may stop up to 8 m before or after the last point of the line, so z must lie between
    // 192 and 208.
    EXPECT_NEAR(car.Object().Position().z, 200.0f, 8.0f);
    EXPECT_EQ(pilot.LapsCompleted(), 0);
}

TEST_F(AutopilotTest, TurnsRoundWhenItFacesTheWrongWay) {
    const TestTrack track = vehicle_testing::HairpinLoop();
    // Half a turn about the up axis makes the car face -Z, while an unturned car faces +Z.
    VehicleController& car = SpawnCar("Strixa", 0.0f, 40.0f, glm::angleAxis(engine::kPi, engine::kUp));
    auto& pilot = car.Object().AddComponent<Autopilot>();
    pilot.line = track.line;
    StepSeconds(30.0);
    EXPECT_GT(pilot.Travelled(), 150.0f);
}

TEST_F(AutopilotTest, WaitingOnTheGridIsNotBeingStuck) {
    // A race holds the car uncontrollable through its countdown; released, it must set off forwards, not back
    // away from a wall that is not there.
    const TestTrack track = vehicle_testing::HairpinLoop();
    VehicleController& car = SpawnCar("Quillon", 0.0f, 2.0f);
    auto& pilot = car.Object().AddComponent<Autopilot>();
    pilot.line = track.line;
    car.canControl = false;
    StepSeconds(3.0);
    // Equal to default inputs means that the pilot holds no throttle, brake or steering over from
    // the wait.
    EXPECT_EQ(car.inputs, vehicle::VehicleInputs{});
    car.canControl = true;
    StepSeconds(4.0);
    EXPECT_GT(pilot.Travelled(), 15.0f);
    EXPECT_LT(std::fabs(car.SlipAngle()), 1.0f) << "moving the way it points";
}

TEST_F(AutopilotTest, DrivesByTheSettingsItIsGiven) {
    // With drifting kept for speeds the car never reaches, every bend of the loop is taken on grip.
    const TestTrack track = vehicle_testing::HairpinLoop();
    VehicleController& car = SpawnCar("Corvanta", 0.0f, 2.0f);
    auto& pilot = car.Object().AddComponent<Autopilot>();
    pilot.line = track.line;
    auto gripOnly = std::make_shared<vehicle::AutopilotSettings>();
    // The pilot keeps a pointer to these settings, so the value is set before they are handed over
    // and the car takes its first step.
    gripOnly->drift.minSpeedKmh = 200.0f;
    pilot.settings = gripOnly;
    StepSeconds(30.0);
    EXPECT_EQ(pilot.DriftsStarted(), 0);
    EXPECT_GT(pilot.Travelled(), 300.0f) << "still round the loop";
}

/// Thirty seconds of the autopilot in a fresh runtime and world; the hash of the world where it ends.
std::uint64_t AutopilotRun() {
    // Everything is local to this call, so nothing of the first run's world can reach the second.
    engine::Runtime runtime;
    engine::PhysicsWorld physics(runtime);
    const TestTrack track = vehicle_testing::HairpinLoop();
    vehicle_testing::AddFlatGround(runtime.ActiveScene());
    vehicle_testing::AddWalls(runtime.ActiveScene(), track);
    auto car = vehicle_testing::ShippedCar("Corvanta");
    vehicle::SpawnOptions options;
    options.controllable = true;
    options.engineRunning = true;
    VehicleController& controller = vehicle::VehicleSpawner::Spawn(
        runtime.ActiveScene(), car, {0.0f, vehicle_testing::SpawnHeight(*car), 2.0f}, engine::IdentityRotation(), options);
    controller.Object().AddComponent<Autopilot>().line = track.line;
    // 1800 steps of a fixed 1/60 s: a step taken from the clock would differ between runs and so
    // would the hash.
    for (int i = 0; i < 30 * 60; ++i) runtime.Step(1.0f / 60.0f);
    EXPECT_GT(controller.Object().Position().z, -100.0f);  // it went somewhere on the loop
    return physics.StateHash();
}

TEST(AutopilotDeterminism, TheSameRunTwiceEndsInTheSamePose) {
    testing_support::LogCapture log;
    const std::uint64_t first = AutopilotRun();
    const std::uint64_t second = AutopilotRun();
    EXPECT_EQ(first, second);
}

}  // namespace
