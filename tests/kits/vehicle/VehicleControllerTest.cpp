#include "kits/vehicle/VehicleController.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Units.h"
#include "engine/physics/RigidBody.h"
#include "kits/vehicle/CarDynamics.h"
#include "kits/vehicle/CarTemplate.h"
#include "kits/vehicle/VehicleSpawner.h"
#include "kits/vehicle/WheelCollider.h"
#include "kits/vehicle/WheelModel.h"
#include "tests/kits/vehicle/VehicleTestScene.h"

namespace {

using vehicle::VehicleController;
using vehicle::VehicleInputs;
using vehicle_testing::Heading;
using vehicle_testing::VehicleFixture;

const char* const kShippedCars[] = {"Corvanta", "Dunemoth", "Ferrowind", "Gravelhorn", "Quillon", "Scarabond", "Strixa"};

class ShippedCar : public VehicleFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShippedCar, SettlesOnItsWheelsAndDrivesStraightWithoutDrifting) {
    vehicle_testing::AddFlatGround(SceneRef());
    VehicleController& car = SpawnCar(GetParam());
    StepSeconds(2.0);
    const vehicle::CarTemplate& t = *car.carTemplate;
    ASSERT_NE(car.Dynamics(), nullptr) << "the car drives on the physics world";
    EXPECT_EQ(car.WheelsOnGround(), 4);
    EXPECT_LT(car.SpeedKmh(), 0.5f);
    EXPECT_GT(car.Object().Up().y, 0.995f);
    // On its springs, not on its body: the box's underside stays clear of the road, the springs are compressed.
    EXPECT_GT(car.Object().Position().y - t.chassis.halfExtents.y, 0.05f);
    for (const auto& wheel : car.wheels) {
        ASSERT_TRUE(wheel);
        EXPECT_TRUE(wheel->grounded);
        EXPECT_LT(wheel->suspensionLength, t.suspension.restLength);
        EXPECT_NEAR(t.suspension.restLength - wheel->suspensionLength, t.StaticSag(), t.StaticSag() * 0.6f + 0.01f);
    }

    const float startHeading = Heading(car.Object());
    int driftSteps = 0;
    float widest = 0.0f;
    Drive(car, 20 * 60, [&](int) {
        driftSteps += car.IsDrifting();
        widest = std::max(widest, std::fabs(car.Object().Position().x));
        return VehicleInputs{0.0f, 1.0f, 0.0f, 0.0f};
    });
    EXPECT_EQ(driftSteps, 0);
    EXPECT_LT(widest, 0.5f) << "full throttle keeps it on a straight line";
    EXPECT_LT(std::fabs(Heading(car.Object()) - startHeading), 0.02f);
    EXPECT_GT(car.SpeedKmh(), 120.0f);
    EXPECT_GT(car.Object().Position().z, 300.0f);
}

TEST_P(ShippedCar, AHandbrakeFlickInATurnBreaksIntoADrift) {
    vehicle_testing::AddFlatGround(SceneRef());
    VehicleController& car = SpawnCar(GetParam());
    StepSeconds(1.0);
    AccelerateTo(car, 75.0f);
    bool drifted = false;
    float deepest = 0.0f;
    // Turn in to the left, pull the handbrake on full lock, then hold the slide on the throttle.
    Drive(car, 4 * 60, [&](int i) {
        drifted |= car.IsDrifting();
        deepest = std::max(deepest, std::fabs(car.SlipAngle()));
        if (i < 20) return VehicleInputs{-0.5f, 0.3f, 0.0f, 0.0f};
        if (i < 45) return VehicleInputs{-1.0f, 0.0f, 0.0f, 1.0f};
        return VehicleInputs{0.2f, 0.4f, 0.0f, 0.0f};  // a touch of counter-steer and some throttle
    });
    EXPECT_TRUE(drifted) << GetParam() << ": deepest slip " << deepest;
    EXPECT_LT(deepest, 1.6f) << "caught before it spins";
}

INSTANTIATE_TEST_SUITE_P(Table, ShippedCar, ::testing::ValuesIn(kShippedCars));

class VehicleControllerTest : public VehicleFixture {
protected:
    void SetUp() override { vehicle_testing::AddFlatGround(SceneRef()); }
};

TEST_F(VehicleControllerTest, ReachesItsTopSpeedAndNoMore) {
    VehicleController& stock = SpawnCar("Dunemoth", -10.0f, -2500.0f);
    VehicleController& tuned = SpawnCar("Dunemoth", 10.0f, -2500.0f);
    tuned.maxspeed = 100.0f;  // as the stored tuning may set it
    StepSeconds(1.0);
    float stockFastest = 0.0f, tunedFastest = 0.0f;
    for (int i = 0; i < 40 * 60; ++i) {
        stock.inputs = tuned.inputs = {0.0f, 1.0f, 0.0f, 0.0f};
        StepFrames(1);
        stockFastest = std::max(stockFastest, stock.SpeedKmh());
        tunedFastest = std::max(tunedFastest, tuned.SpeedKmh());
    }
    ASSERT_LT(stock.Object().Position().z, 2900.0f) << "still on the ground";
    const float top = stock.carTemplate->topSpeed;
    EXPECT_GT(stockFastest, top * 0.97f);
    EXPECT_LT(stockFastest, top + 2.0f);
    EXPECT_GT(tunedFastest, 97.0f);
    EXPECT_LT(tunedFastest, 102.0f);
}

TEST_F(VehicleControllerTest, PowerInACornerSlidesTheTailOutButAGentleThrottleDoesNot) {
    VehicleController& gentle = SpawnCar("Corvanta", -50.0f);
    VehicleController& hard = SpawnCar("Corvanta", 50.0f);
    StepSeconds(1.0);
    for (int i = 0; i < 600 && (gentle.SpeedKmh() < 50.0f || hard.SpeedKmh() < 50.0f); ++i) {
        gentle.inputs = {0, gentle.SpeedKmh() < 50.0f ? 1.0f : 0.0f, 0, 0};
        hard.inputs = {0, hard.SpeedKmh() < 50.0f ? 1.0f : 0.0f, 0, 0};
        StepFrames(1);
    }
    bool gentleDrifted = false, hardDrifted = false;
    for (int i = 0; i < 180; ++i) {
        // The gentle driver holds 50 km/h round the bend, the other one floors it.
        gentle.inputs = {0.15f, std::clamp(0.15f + 0.1f * (50.0f - gentle.SpeedKmh()), 0.0f, 1.0f), 0, 0};
        hard.inputs = {0.15f, 1.0f, 0, 0};
        StepFrames(1);
        gentleDrifted |= gentle.IsDrifting();
        hardDrifted |= hard.IsDrifting();
    }
    EXPECT_FALSE(gentleDrifted);
    EXPECT_TRUE(hardDrifted);
}

TEST_F(VehicleControllerTest, WithoutControlTheInputsAreIgnoredAndTheCarBrakesToAStop) {
    VehicleController& parked = SpawnCar("Strixa", -20.0f);
    VehicleController& moving = SpawnCar("Strixa", 20.0f);
    StepSeconds(1.0);
    AccelerateTo(moving, 60.0f);
    parked.canControl = false;
    moving.canControl = false;
    const engine::Vec3 parkedAt = parked.Object().Position();
    Drive(parked, 5 * 60, [&](int) {
        moving.inputs = {1.0f, 1.0f, 0.0f, 0.0f};
        return VehicleInputs{1.0f, 1.0f, 0.0f, 0.0f};
    });
    EXPECT_LT(glm::distance(parked.Object().Position(), parkedAt), 0.05f);
    EXPECT_EQ(parked.AppliedInputs(), VehicleInputs{});
    EXPECT_LT(moving.SpeedKmh(), 0.5f);
    EXPECT_LT(std::fabs(moving.Object().Position().x - 20.0f), 1.0f) << "the full steer input was ignored";
}

TEST_F(VehicleControllerTest, WithTheEngineOffThereIsNoDrive) {
    VehicleController& car = SpawnCar("Ferrowind");
    car.engineRunning = false;
    StepSeconds(1.0);
    const engine::Vec3 start = car.Object().Position();
    Drive(car, 3 * 60, [](int) { return VehicleInputs{0.0f, 1.0f, 0.0f, 0.0f}; });
    EXPECT_LT(glm::distance(car.Object().Position(), start), 0.05f);
    EXPECT_EQ(car.EngineRpm(), 0.0f);
}

TEST_F(VehicleControllerTest, BrakeHeldAtAStandstillDrivesBackwards) {
    VehicleController& car = SpawnCar("Quillon");
    StepSeconds(1.0);
    Drive(car, 3 * 60, [](int) { return VehicleInputs{0.0f, 0.0f, 1.0f, 0.0f}; });
    EXPECT_EQ(car.Gear(), -1);
    EXPECT_LT(car.Object().Position().z, -3.0f);
    EXPECT_GT(car.SpeedKmh(), 10.0f);
    EXPECT_LT(car.SpeedKmh(), 45.0f);
    // The throttle brakes the backwards roll first, then drives forwards again.
    Drive(car, 4 * 60, [](int) { return VehicleInputs{0.0f, 1.0f, 0.0f, 0.0f}; });
    EXPECT_GE(car.Gear(), 1);
    EXPECT_GT(car.Object().Forward().z * car.Dynamics()->ForwardSpeed(), 5.0f);
}

TEST_F(VehicleControllerTest, TheCounterSteerAssistCatchesASlideThePlayerLetsGoOf) {
    VehicleController& assisted = SpawnCar("Corvanta", -60.0f);
    VehicleController& bare = SpawnCar("Corvanta", 60.0f);
    bare.counterSteerAssist = false;
    StepSeconds(1.0);
    for (int i = 0; i < 900 && (assisted.SpeedKmh() < 80.0f || bare.SpeedKmh() < 80.0f); ++i) {
        assisted.inputs = {0, assisted.SpeedKmh() < 80.0f ? 1.0f : 0.0f, 0, 0};
        bare.inputs = {0, bare.SpeedKmh() < 80.0f ? 1.0f : 0.0f, 0, 0};
        StepFrames(1);
    }
    // The same flick and a second of power for both, then the player lets go of everything.
    float assistedDeepest = 0.0f, bareDeepest = 0.0f;
    for (int i = 0; i < 5 * 60; ++i) {
        VehicleInputs in{};
        if (i < 20) in = {-0.5f, 0.3f, 0.0f, 0.0f};
        else if (i < 40) in = {-1.0f, 0.0f, 0.0f, 1.0f};
        else if (i < 100) in = {0.0f, 0.8f, 0.0f, 0.0f};
        assisted.inputs = bare.inputs = in;
        StepFrames(1);
        assistedDeepest = std::max(assistedDeepest, std::fabs(assisted.SlipAngle()));
        bareDeepest = std::max(bareDeepest, std::fabs(bare.SlipAngle()));
    }
    EXPECT_LT(assistedDeepest, 1.6f);
    EXPECT_LT(std::fabs(assisted.SlipAngle()), 0.1f) << "straightened out";
    EXPECT_GT(bareDeepest, assistedDeepest) << "without the assist the same slide goes deeper";
}

/// A shipped car with some of its values changed in its data, read the way the game reads a template.
std::shared_ptr<const vehicle::CarTemplate> ShippedCarWith(const std::string& name, const nlohmann::json& changes) {
    const auto previous = engine::Resources::Root();
    engine::Resources::SetRoot(CS_TEST_RESOURCES);
    std::optional<nlohmann::json> data = engine::Resources::ReadJson("cars/" + name);
    if (data) data->merge_patch(changes);
    std::shared_ptr<const vehicle::CarTemplate> car = data ? vehicle::CarTemplate::FromJson(*data) : nullptr;
    engine::Resources::SetRoot(previous);
    return car;
}

TEST_F(VehicleControllerTest, AStrongerCounterSteerGainInTheDataTurnsTheWheelsFurtherIntoTheSlide) {
    // Half as much again as the stock car's gain.
    const auto strong = ShippedCarWith("Corvanta", {{"steering", {{"counterSteerGain", 1.275}}}});
    ASSERT_NE(strong, nullptr);
    vehicle::SpawnOptions options;
    options.controllable = true;
    options.engineRunning = true;
    VehicleController& stock = SpawnCar("Corvanta", -60.0f);
    VehicleController& tuned = vehicle::VehicleSpawner::Spawn(
        SceneRef(), strong, {60.0f, vehicle_testing::SpawnHeight(*strong), 0.0f}, engine::IdentityRotation(), options);
    StepSeconds(1.0);
    for (int i = 0; i < 900 && (stock.SpeedKmh() < 80.0f || tuned.SpeedKmh() < 80.0f); ++i) {
        stock.inputs = {0, stock.SpeedKmh() < 80.0f ? 1.0f : 0.0f, 0, 0};
        tuned.inputs = {0, tuned.SpeedKmh() < 80.0f ? 1.0f : 0.0f, 0, 0};
        StepFrames(1);
    }

    // Wheel angle over slip angle while only the assist steers, counted where the wheels have caught up with it and
    // are short of the lock; in a full slide it is the gain.
    struct Response {
        float sum = 0.0f, deepest = 0.0f, lastSteer = 0.0f;
        int samples = 0;
        void Add(const VehicleController& car, bool handsOff) {
            const float slip = car.SlipAngle(), steer = car.Dynamics()->SteerAngle();
            const vehicle::CarTemplate& data = *car.carTemplate;
            const float lock = engine::Radians(data.maxSteerAngle);
            const bool caughtUp = std::fabs(steer - lastSteer) < 0.9f * data.steering.rate / 60.0f;
            if (handsOff && std::fabs(slip) > 0.25f && std::fabs(steer) < 0.95f * lock && caughtUp) {
                sum += steer / slip;
                ++samples;
            }
            deepest = std::max(deepest, std::fabs(slip));
            lastSteer = steer;
        }
        float Mean() const { return samples > 0 ? sum / static_cast<float>(samples) : 0.0f; }
    } stockResponse, tunedResponse;
    // The same flick for both, then the player lets go of the wheel, holds a little power and then lifts.
    for (int i = 0; i < 160; ++i) {
        VehicleInputs in{};
        if (i < 20) in = {-0.5f, 0.3f, 0.0f, 0.0f};
        else if (i < 40) in = {-1.0f, 0.0f, 0.0f, 1.0f};
        else if (i < 100) in = {0.0f, 0.4f, 0.0f, 0.0f};
        stock.inputs = tuned.inputs = in;
        StepFrames(1);
        stockResponse.Add(stock, i >= 40);
        tunedResponse.Add(tuned, i >= 40);
    }
    ASSERT_GE(stockResponse.samples, 5);
    ASSERT_GE(tunedResponse.samples, 5);
    EXPECT_NEAR(stockResponse.Mean(), stock.carTemplate->steering.counterSteerGain, 0.12f);
    EXPECT_NEAR(tunedResponse.Mean(), 1.275f, 0.12f) << "the wheels follow the gain in the data";
    EXPECT_LT(tunedResponse.deepest, stockResponse.deepest - 0.1f) << "which holds the slide shallower";
}

TEST_F(VehicleControllerTest, AllWheelDriveSplitsTheDriveBetweenTheAxlesAsItsDataSays) {
    // Under full throttle from a standstill, the front axle's share of the drive is the template's, whatever the
    // load the launch moves to the rear (traction control off, which would take drive from a spinning wheel).
    const auto stockData = ShippedCarWith("Gravelhorn", {{"tractionAssistance", 0}});
    const auto evenData = ShippedCarWith("Gravelhorn", {{"tractionAssistance", 0}, {"powertrain", {{"frontDriveShare", 0.5}}}});
    ASSERT_NE(stockData, nullptr);
    ASSERT_NE(evenData, nullptr);
    vehicle::SpawnOptions options;
    options.controllable = true;
    options.engineRunning = true;
    const auto spawn = [&](const std::shared_ptr<const vehicle::CarTemplate>& data, float x) -> VehicleController& {
        return vehicle::VehicleSpawner::Spawn(SceneRef(), data, {x, vehicle_testing::SpawnHeight(*data), 0.0f},
                                              engine::IdentityRotation(), options);
    };
    VehicleController& stock = spawn(stockData, -60.0f);
    VehicleController& split = spawn(evenData, 60.0f);
    StepSeconds(1.0);
    const auto frontShare = [](VehicleController& car) {
        const auto& commands = car.Dynamics()->Vehicle().commands;
        const float front = commands[0].drive + commands[1].drive;
        return front / (front + commands[2].drive + commands[3].drive);
    };
    for (int i = 0; i < 30; ++i) {
        stock.inputs = split.inputs = {0.0f, 1.0f, 0.0f, 0.0f};
        StepFrames(1);
        if (i < 5) continue;  // the clutch takes up first
        EXPECT_NEAR(frontShare(stock), stock.carTemplate->powertrain.frontDriveShare, 0.01f);
        EXPECT_NEAR(frontShare(split), 0.5f, 0.01f);
    }
    EXPECT_GT(stock.SpeedKmh(), 5.0f);
}

class AssistedSlide : public VehicleFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override { vehicle_testing::AddFlatGround(SceneRef()); }
};

// The assist moves where the wheels rest, never how far the player can turn them: sideways, full input into the
// bend is full lock into the bend, full input the other way full counter-lock, and every input between lands
// between in order, on a rear-drive car and an all-wheel-drive one alike.
TEST_P(AssistedSlide, FullInputIntoTheBendIsFullLockWithTheAssistOn) {
    VehicleController& car = SpawnCar(GetParam());
    ASSERT_TRUE(car.counterSteerAssist);
    StepSeconds(1.0);
    AccelerateTo(car, 70.0f);
    const float lock = engine::Radians(car.carTemplate->maxSteerAngle);
    const vehicle::CarDynamics& dynamics = *car.Dynamics();
    float deepest = 0.0f, furthestIn = 0.0f;
    int checked = 0;
    // A flick to the left, then the wheel held hard left on part throttle: the car slides tail out to the right.
    for (int i = 0; i < 150; ++i) {
        if (i < 15) car.inputs = {-0.5f, 0.3f, 0.0f, 0.0f};
        else if (i < 35) car.inputs = {-1.0f, 0.0f, 0.0f, 1.0f};
        else car.inputs = {-1.0f, 0.6f, 0.0f, 0.0f};
        StepFrames(1);
        const float slip = car.SlipAngle();
        deepest = std::max(deepest, slip);
        if (i >= 35) furthestIn = std::min(furthestIn, car.SteerAngle());
        if (slip < 0.3f) continue;
        ++checked;
        EXPECT_GT(dynamics.WheelAngleFor(0.0f, true), 0.0f) << "hands off, the assist counter-steers";
        EXPECT_NEAR(dynamics.WheelAngleFor(-1.0f, true), -lock, 1e-4f);
        EXPECT_NEAR(dynamics.WheelAngleFor(1.0f, true), lock, 1e-4f);
        // Beyond the lock the assist rests the wheels on the lock, and inputs towards it change nothing.
        const bool assistAtLock = dynamics.WheelAngleFor(0.0f, true) > 0.999f * lock;
        float last = -10.0f;
        for (float input = -1.0f; input <= 1.001f; input += 0.25f) {
            const float angle = dynamics.WheelAngleFor(input, true);
            if (input <= 0.0f || !assistAtLock) {
                EXPECT_GT(angle, last) << "more input, more steering, at " << input;
                EXPECT_NEAR(dynamics.SteerInputFor(angle, true), input, 1e-3f) << "the autopilot's inverse";
            }
            last = angle;
        }
    }
    ASSERT_GT(deepest, 0.3f) << "the flick did not slide the car";
    EXPECT_GT(checked, 10);
    EXPECT_LT(furthestIn, -0.95f * lock) << "the wheels reached the lock the player asked for";
}

INSTANTIATE_TEST_SUITE_P(RearAndAllWheelDrive, AssistedSlide, ::testing::Values("Ferrowind", "Gravelhorn"));

// The wheel objects are posed for the picture, on frames that are drawn: here frames are drawn, on nothing.
class DrawnVehicleTest : public VehicleFixture {
protected:
    DrawnVehicleTest() : VehicleFixture(engine::RuntimeOptions{.headless = false}) {}
    void SetUp() override { vehicle_testing::AddFlatGround(SceneRef()); }
};

TEST_F(DrawnVehicleTest, WheelObjectsFollowSteeringSpringsAndRolling) {
    VehicleController& car = SpawnCar("Ferrowind");
    StepSeconds(1.0);
    AccelerateTo(car, 30.0f);
    const float spinBefore = car.wheels[2]->spinAngle;
    Drive(car, 30, [](int) { return VehicleInputs{1.0f, 0.3f, 0.0f, 0.0f}; });
    ASSERT_GT(car.SteerAngle(), 0.05f);
    // The axle shows the steering whatever the wheel's rolling angle.
    const auto yawOf = [](const vehicle::WheelCollider& wheel) {
        const engine::Vec3 axle = wheel.Object().LocalRotation() * engine::kRight;
        return std::atan2(-axle.z, axle.x);
    };
    EXPECT_NEAR(yawOf(*car.wheels[0]), car.SteerAngle(), 0.02f);
    EXPECT_NEAR(yawOf(*car.wheels[1]), car.SteerAngle(), 0.02f);
    EXPECT_NEAR(yawOf(*car.wheels[2]), 0.0f, 1e-3f);
    EXPECT_NE(car.wheels[2]->spinAngle, spinBefore) << "the wheels roll";
    // Compressed springs lift the wheel objects above where the template puts them at rest length.
    EXPECT_GT(car.wheels[3]->Object().LocalPosition().y, car.carTemplate->wheels[3].position.y);
}

TEST_F(VehicleControllerTest, LargerWheelsFromTheShopRaiseTheCar) {
    VehicleController& car = SpawnCar("Quillon");
    StepSeconds(2.0);
    const float before = car.Object().Position().y;
    auto model = std::make_shared<vehicle::WheelModel>();
    model->name = "Tall";
    model->radius = car.carTemplate->wheelRadius + 0.05f;
    model->rim.rimRadius = model->radius * 0.7f;
    ASSERT_EQ(model->FirstProblem(), "");
    car.ReplaceWheelModels(model);
    StepSeconds(2.0);
    EXPECT_NEAR(car.Object().Position().y - before, 0.05f, 0.01f);
    for (const auto& wheel : car.wheels) EXPECT_EQ(wheel->model, model);

    // A broken model is refused and changes nothing.
    auto broken = std::make_shared<vehicle::WheelModel>(*model);
    broken->radius = -1.0f;
    car.ReplaceWheelModels(broken);
    EXPECT_TRUE(engine::Log::Contains("Wheel model Tall cannot be fitted: " + broken->FirstProblem()));
    EXPECT_EQ(car.wheels[0]->radius, model->radius);
}

TEST_F(VehicleControllerTest, ADisabledControllerTakesTheVehicleOutOfTheWorld) {
    VehicleController& car = SpawnCar("Strixa");
    StepSeconds(2.0);
    const float onSprings = car.Object().Position().y;
    car.SetEnabled(false);
    StepSeconds(2.0);
    EXPECT_LT(car.Object().Position().y, onSprings - 0.05f) << "without the vehicle the body sinks onto its box";
    car.SetEnabled(true);
    StepSeconds(2.0);
    EXPECT_NEAR(car.Object().Position().y, onSprings, 0.01f);

    // Destroying the car's body or the whole car mid-run leaves a world that steps on.
    runtime.DestroyNow(*car.Object().FindComponent<engine::RigidBody>());
    StepSeconds(0.5);
    EXPECT_EQ(car.Dynamics(), nullptr);
    engine::DestroyNow(car.Object());
    StepSeconds(0.5);
}

TEST_F(VehicleControllerTest, WithoutAPhysicsBodySpeedComesFromTheObjectsMovement) {
    // A scripted car in a logic test: no rigid body, moved by hand.
    engine::SceneObject& object = Create("Scripted");
    VehicleController& car = object.AddComponent<VehicleController>();
    car.carTemplate = vehicle_testing::ShippedCar("Ferrowind");
    StepFrames(1);
    for (int i = 0; i < 10; ++i) {
        object.SetPosition({0.5f * i, 0.0f, 0.0f});  // 0.5 m per 1/60 s sideways: 108 km/h, sliding right
        StepFrames(1);
    }
    EXPECT_NEAR(car.SpeedKmh(), 108.0f, 0.5f);
    EXPECT_NEAR(car.SlipAngle(), engine::kPi / 2.0f, 1e-3f);
    EXPECT_FALSE(car.IsDrifting()) << "no wheels on the ground";
}

}  // namespace
