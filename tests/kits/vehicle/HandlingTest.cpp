// The shipped cars' handling figures on the real vehicle model against what a road car of their kind does, one row
// per car; the handling benchmark prints the same figures. Then the check that the players' drives press their keys
// through the game's own input path.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/Resources.h"
#include "engine/input/InputMap.h"
#include "tests/kits/vehicle/HandlingAsPlayed.h"
#include "tests/kits/vehicle/HandlingManoeuvres.h"
#include "tests/kits/vehicle/VehicleTestScene.h"

namespace {

using namespace vehicle_testing;

const char* const kShippedCars[] = {"Corvanta", "Dunemoth", "Ferrowind", "Gravelhorn", "Quillon", "Scarabond", "Strixa"};

class Handling : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        car = ShippedCar(GetParam());
        ASSERT_NE(car, nullptr);
    }
    engine::Runtime loader;  // the resource cache lives in a runtime; each drive nests its own
    std::shared_ptr<const vehicle::CarTemplate> car;
};

TEST_P(Handling, TopSpeedIsWherePowerMeetsDragNearTheStatedOne) {
    // The limiter far out of reach: drag and rolling resistance alone hold the car near its stated top speed.
    const float top = TopSpeedKmh(car);
    EXPECT_GT(top, car->topSpeed * 0.95f);
    EXPECT_LT(top, car->topSpeed * 1.05f);
    // A limiter set lower is still obeyed.
    EXPECT_NEAR(TopSpeedKmh(car, 120.0f), 120.0f, 2.0f);
}

TEST_P(Handling, LiftingOffSlowsTheCarGently) {
    // Drag, rolling resistance and engine braking at 100 km/h: noticeable, far from braking.
    const float coast = LiftOffDecelerationG(car);
    EXPECT_GT(coast, 0.04f);
    EXPECT_LT(coast, 0.25f);
}

TEST_P(Handling, BrakesFromAHundredWithinARoadCarsDistance) {
    const float distance = BrakingDistanceFrom100(car);
    EXPECT_GT(distance, 33.0f);
    EXPECT_LT(distance, 45.0f);
}

TEST_P(Handling, HoldsASkidpadLikeARoadCarWithItsLoadOnTheOuterWheels) {
    const SkidpadResponse skidpad = Skidpad(car);
    EXPECT_GT(skidpad.lateralG, 0.8f);
    EXPECT_LT(skidpad.lateralG, 1.1f);
    // The tyres push where they touch the road, so the load moves across as far as the body's height asks.
    EXPECT_NEAR(skidpad.outerLoadShare, skidpad.rigidOuterShare, 0.05f);
}

TEST_P(Handling, AnswersASmallStepOfTheWheelsAtSpeedWithoutSliding) {
    // One degree at the front wheels at 150 km/h: the tyres take up slip, so the car understeers a little and
    // its yaw rate builds over a tenth of a second or more instead of jumping to the geometric one.
    const StepSteerResponse step = StepSteer(car);
    EXPECT_FALSE(step.spun);
    EXPECT_LT(step.peakBodySlipDeg, 3.0f);
    EXPECT_GE(step.yawRiseSeconds, 0.1f);
    EXPECT_LE(step.yawRiseSeconds, 0.3f);
    EXPECT_LT(step.steadyLateralG, 0.7f) << "less than the geometric turn asks for";
}

TEST_P(Handling, TheRearBitesBackOverDistanceAfterLiftingOffInASlide) {
    const LiftOffResponse lift = LiftOffInASlide(car);
    ASSERT_FALSE(std::isnan(lift.slipAtLiftDeg)) << "the slide did not start";
    EXPECT_GT(lift.rearBiteSeconds, 1.5f * HandlingRig::kStep) << "not in a single step";
}

TEST_P(Handling, ComesBackFromASineWithDwellSwerveWithTheAssistOn) {
    // Hands only, coasting: with the assist's help the car stops turning soon after the wheels are straight.
    const SineWithDwellResponse sine = SineWithDwell(car, true);
    ASSERT_FALSE(std::isnan(sine.amplitudeDeg)) << "the swerve did not start";
    EXPECT_FALSE(sine.spun) << "peak slip " << sine.peakBodySlipDeg << " degrees";
    EXPECT_LT(sine.yawRatioAfter1s, 0.35f);
    EXPECT_LT(sine.yawRatioAfter175s, 0.2f);
}

TEST_P(Handling, HoldsAThirtyDegreeDriftOnACircle) {
    // With the assist every car holds it; without it the rear-drive cars still do.
    EXPECT_GE(HoldDriftOnCircle(car, true).heldSeconds, 5.0f) << "assist on";
    const bool frontDriven = car->wheels[0].driven || car->wheels[1].driven;
    if (!frontDriven) {
        EXPECT_GE(HoldDriftOnCircle(car, false).heldSeconds, 5.0f) << "assist off";
    }
}

TEST_P(Handling, ADriftIsHeldSwungAndLeftAsPlayersDriveIt) {
    // Through the shipped input map, assist on: a keyboard player holds it, swings it to the other side without a
    // spin, and a player who lets go of the wheel comes out of it.
    const auto previous = engine::Resources::Root();
    engine::Resources::SetRoot(CS_TEST_RESOURCES);
    const auto map = engine::Resources::Load<engine::InputMap>("InputMap");
    engine::Resources::SetRoot(previous);
    ASSERT_NE(map, nullptr);
    EXPECT_GE(KeyboardDriftHold(car, map).heldSeconds, 5.0f) << "a 20-40 degree drift on a 30 m circle";
    const TransitionResponse swing = KeyboardTransition(car, map).best;
    ASSERT_TRUE(swing.entered);
    EXPECT_FALSE(swing.spun);
    EXPECT_LE(swing.overshootDeg, 45.0f);
    EXPECT_GE(swing.newSideHeldSeconds, 3.0f);
    const HandsOffResponse handsOff = HandsOffAfterFlick(car);
    ASSERT_FALSE(std::isnan(handsOff.slipAtReleaseDeg)) << "the flick did not start a slide";
    EXPECT_LE(handsOff.secondsToTen, 3.0f) << "below 10 degrees of slip after letting go";
}

INSTANTIATE_TEST_SUITE_P(Table, Handling, ::testing::ValuesIn(kShippedCars));

TEST(PlayedRig, KeysReachTheCarThroughTheShippedInputMap) {
    // The players' drives are only worth their figures if the keys take the game's own path: the map's ramps for
    // the keys on the steering and the throttle, and the player's driver.
    engine::Runtime loader;
    const auto previous = engine::Resources::Root();
    engine::Resources::SetRoot(CS_TEST_RESOURCES);
    const auto map = engine::Resources::Load<engine::InputMap>("InputMap");
    engine::Resources::SetRoot(previous);
    ASSERT_NE(map, nullptr);
    const engine::DigitalRamp steer = map->FindAxis("Steer")->RampOf(engine::DigitalSource::Keys);
    const engine::DigitalRamp throttle = map->FindAxis("Throttle")->RampOf(engine::DigitalSource::Keys);
    // How far a ramp gets in `seconds`: up while held, then down from `from` once let go.
    const auto up = [](const engine::DigitalRamp& ramp, float seconds) {
        return ramp.sensitivity > 0.0f ? std::min(1.0f, ramp.sensitivity * seconds) : 1.0f;
    };
    const auto down = [](const engine::DigitalRamp& ramp, float from, float seconds) {
        return ramp.gravity > 0.0f ? std::max(0.0f, from - ramp.gravity * seconds) : 0.0f;
    };
    PlayedRig played(ShippedCar("Corvanta"), map);
    KeyboardHands hands;
    hands.Hold({1, true, false});
    for (int i = 0; i < 30; ++i) played.Step();
    const vehicle::VehicleInputs held = played.Rig().Car().inputs;
    EXPECT_NEAR(held.steer, up(steer, 0.5f), 0.02f) << "0.5 s of the right arrow";
    EXPECT_NEAR(held.throttle, up(throttle, 0.5f), 0.02f);
    hands.Hold({0, false, true});
    for (int i = 0; i < 3; ++i) played.Step();
    const vehicle::VehicleInputs let = played.Rig().Car().inputs;
    EXPECT_NEAR(let.steer, down(steer, held.steer, 0.05f), 0.02f) << "0.05 s after letting go";
    EXPECT_NEAR(let.throttle, down(throttle, held.throttle, 0.05f), 0.02f);
    EXPECT_FLOAT_EQ(let.handbrake, 1.0f);
}

}  // namespace
