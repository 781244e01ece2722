// One tyre's force law on its own, without a physics world: the friction circle, which way the forces push, the
// side force building over distance, wheelspin and the side grip it leaves, a locked wheel and a wheel in the air.

#include "kits/vehicle/TyreForce.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

using vehicle::CarTemplate;
using vehicle::TyreCarry;
using vehicle::TyreContact;
using vehicle::TyreForce;
using vehicle::TyreTuning;
using vehicle::WheelCommand;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kLoad = 3500.0f;       // (N) a quarter of a mid-size car
constexpr float kPatchMass = 300.0f;   // (kg) the body's mass as one contact point feels it along the heading

/// The game's default rear tyre.
TyreTuning RearTyre() { return TyreTuning::ForWheel(CarTemplate{}, CarTemplate::kRearLeft); }

/// A contact patch moving at (forward, side) m/s whose stopping forces come from a body of kPatchMass, half of it
/// sideways as an axle's two tyres share it.
TyreContact Patch(float forward, float side, float load = kLoad, float friction = 1.0f) {
    TyreContact patch;
    patch.forwardSpeed = forward;
    patch.sideSpeed = side;
    patch.load = load;
    patch.friction = friction;
    patch.stopForce = forward * kPatchMass / kDt;
    patch.sideStopForce = std::fabs(side) * 0.5f * kPatchMass / kDt;
    return patch;
}

/// Steps the law `steps` times on the same contact, carrying its state along; the last step's result.
TyreForce Roll(const TyreContact& patch, const WheelCommand& command, int steps, TyreCarry carry = {},
               const TyreTuning& tuning = RearTyre()) {
    TyreForce force;
    for (int i = 0; i < steps; ++i) {
        force = vehicle::TyreForceOnGround(patch, command, carry, tuning, kDt);
        carry = force.carry;
    }
    return force;
}

int Sign(float value) { return (value > 0.0f) - (value < 0.0f); }

struct Case {
    const char* what;
    TyreContact patch;
    WheelCommand command;
    int forwardSign;  // which way the force along the heading pushes
    bool locked;
    bool beyondGrip;  // asked for more than the circle: it spins or locks, and grips only as a spinning tyre does
};

const Case kCases[] = {
    // Only rolling resistance, a little against the motion.
    {"cruising with no pedals", Patch(20.0f, 0.0f), {}, -1, false, false},
    // Within grip the whole drive reaches the road.
    {"pulling away", Patch(0.0f, 0.0f), {.drive = 2000.0f}, 1, false, false},
    // More drive than the circle: the tyre spins but still pushes forwards.
    {"spinning up under full power", Patch(5.0f, 0.0f), {.drive = 8000.0f}, 1, false, true},
    {"reversing under power", Patch(-3.0f, 0.0f), {.drive = -2000.0f}, -1, false, false},
    // The anti-lock holds the footbrake within the circle, however hard the pedal.
    {"braking hard at speed", Patch(20.0f, 0.5f), {.brake = 20000.0f}, -1, false, false},
    {"braking while rolling backwards", Patch(-5.0f, 0.0f), {.brake = 20000.0f}, 1, false, false},
    // No anti-lock on the handbrake: the wheel locks and slides.
    {"handbrake at speed", Patch(20.0f, 1.0f), {.handbrake = 10000.0f}, -1, true, true},
    // Below half a metre a second a held wheel is stopped, not sliding.
    {"handbrake at a walk", Patch(0.3f, 0.0f), {.handbrake = 10000.0f}, -1, false, true},
    // With the drive still on the wheel turns: dragged by the handbrake, but not locked.
    {"handbrake against the drive", Patch(15.0f, 0.0f), {.drive = 3000.0f, .handbrake = 10000.0f}, -1, false, true},
    {"cornering, sliding right", Patch(20.0f, 2.0f), {}, -1, false, false},
    {"cornering, sliding left", Patch(20.0f, -2.0f), {}, -1, false, false},
    {"a deep drift on the throttle", Patch(12.0f, 8.0f), {.drive = 6000.0f}, 1, false, true},
    {"a drift past ninety degrees", Patch(-1.0f, 10.0f), {.drive = 4000.0f}, 1, false, true},
    // Half the friction on a wet road: the same drive now spins the tyre.
    {"full power on a wet road", Patch(10.0f, 1.0f, kLoad, 0.5f), {.drive = 3000.0f}, 1, false, true},
    // At a crawl the side force is what stops the patch, and no more.
    {"creeping sideways", Patch(0.1f, 0.2f), {}, -1, false, false},
    // A tyre that carries no load passes nothing, whatever is asked of it; a held wheel still counts as locked.
    {"no load under power", Patch(10.0f, 2.0f, 0.0f), {.drive = 3000.0f}, 0, false, true},
    {"no load on the handbrake", Patch(10.0f, 2.0f, 0.0f), {.brake = 3000.0f, .handbrake = 3000.0f}, 0, true, true},
};

void PrintTo(const Case& row, std::ostream* out) { *out << row.what; }

class TyreForceCase : public ::testing::TestWithParam<Case> {};

TEST_P(TyreForceCase, StaysInsideTheCircleAndPushesTheWayTheTyreIsAsked) {
    const Case& row = GetParam();
    const TyreTuning tuning = RearTyre();
    // A spinning tyre loses grip only as its spin grows, and a locked one's sideways floor comes on top of its
    // sliding friction, so only the full circle bounds either.
    const float circle = row.patch.friction * row.patch.load;
    // The first step from a fresh tyre, and one long after, when the side force it carries has built up.
    for (const int steps : {1, 240}) {
        SCOPED_TRACE(std::to_string(steps) + " steps");
        const TyreForce force = Roll(row.patch, row.command, steps);
        EXPECT_LE(std::hypot(force.forward, force.side), circle * (1.0f + 1e-5f)) << "inside its friction circle";
        EXPECT_EQ(Sign(force.forward), row.forwardSign);
        EXPECT_EQ(force.locked, row.locked);
        // The side force only ever opposes the slide, and never does more than stop it.
        EXPECT_EQ(Sign(force.side), row.patch.load > 0.0f ? -Sign(row.patch.sideSpeed) : 0);
        EXPECT_LE(std::fabs(force.side), row.patch.sideStopForce * (1.0f + 1e-5f));
        EXPECT_GE(force.skid, 0.0f);
        EXPECT_LE(force.skid, 1.0f);
        EXPECT_GE(force.carry.spin, 0.0f);
        EXPECT_LE(force.carry.spin, tuning.spin.maxSpin);
        EXPECT_EQ(Sign(force.slipAngle), Sign(row.patch.sideSpeed)) << "positive sliding to the right";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TyreForceCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(TyreForce, TheFootbrakeNeverLocksAndTheHandbrakeDoes) {
    const TyreTuning tuning = RearTyre();
    // Anti-lock: at most its share of the circle, plus the rolling resistance.
    const float footbrakeLimit = tuning.antiLockShare * kLoad + tuning.rollingResistance * kLoad;
    for (const float pedal : {500.0f, 3000.0f, 10000.0f, 100000.0f}) {
        SCOPED_TRACE(pedal);
        const TyreForce braking = Roll(Patch(25.0f, 0.0f), {.brake = pedal}, 1);
        EXPECT_FALSE(braking.locked);
        EXPECT_NEAR(braking.forward, -std::min(pedal + tuning.rollingResistance * kLoad, footbrakeLimit), 0.01f);
        EXPECT_FLOAT_EQ(braking.skid, 0.0f);
    }
    const TyreForce handbrake = Roll(Patch(25.0f, 0.0f), {.handbrake = 10000.0f}, 1);
    EXPECT_TRUE(handbrake.locked);
    EXPECT_GT(handbrake.skid, 0.4f);
}

TEST(TyreForce, ALockedTyreSlidesAgainstThePatchsMotion) {
    const TyreTuning tuning = RearTyre();
    const float radius = tuning.tyre.grip.spinRatio * kLoad;  // a locked tyre grips like one spinning fast
    struct Slide {
        float forward, side;
    };
    // Nearly straight, the side force keeps its floor; further round, the friction points straight back along the
    // way the patch moves.
    for (const Slide slide : {Slide{25.0f, 0.5f}, Slide{20.0f, 4.0f}, Slide{10.0f, 8.0f}, Slide{6.0f, -9.0f}}) {
        SCOPED_TRACE(std::to_string(slide.forward) + ", " + std::to_string(slide.side));
        const TyreForce force = Roll(Patch(slide.forward, slide.side), {.handbrake = 10000.0f}, 240);
        ASSERT_TRUE(force.locked);
        const double speed = std::hypot(double(slide.forward), double(slide.side));
        EXPECT_NEAR(force.forward, -radius * slide.forward / speed, 0.01 * radius);
        const double sideShare = std::max(double(tuning.tyre.grip.lockedSideFloor), std::fabs(slide.side) / speed);
        EXPECT_NEAR(force.side, -std::copysign(sideShare * radius, slide.side), 0.01 * radius);
    }
}

TEST(TyreForce, TheSideForceBuildsOverItsRelaxationLengthWhateverTheSpeed) {
    const TyreTuning tuning = RearTyre();
    const float relaxation = tuning.tyre.grip.relaxationLength;
    // The same slip angle at two speeds; well below the peak, so the curve's share of the circle is the side force.
    for (const float speed : {10.0f, 25.0f}) {
        SCOPED_TRACE(speed);
        const TyreContact patch = Patch(speed, 0.08f * speed);
        const float slip = std::atan2(patch.sideSpeed, patch.forwardSpeed);
        const double steady = tuning.tyre.grip.SideShare(slip, tuning.tyre.friction) * kLoad;
        EXPECT_NEAR(Roll(patch, {}, 600).side, -steady, 1e-3 * steady) << "settles on the slip curve";
        const double perStep = std::hypot(double(patch.forwardSpeed), double(patch.sideSpeed)) * kDt;
        for (const int steps : {1, 4, 15}) {
            const double built = steady * (1.0 - std::exp(-steps * perStep / relaxation));
            EXPECT_NEAR(Roll(patch, {}, steps).side, -built, 1e-3 * steady) << steps << " steps";
        }
    }
    // Rolling straight again, the force it carries fades over the same length, but none of it pushes the car.
    const TyreContact straight = Patch(15.0f, 0.0f);
    const TyreForce fading = Roll(straight, {}, 10, {.lateralForce = -3000.0f});
    EXPECT_NEAR(fading.carry.lateralForce, -3000.0 * std::exp(-10 * 15.0 * kDt / relaxation), 0.5);
    EXPECT_EQ(fading.side, 0.0f);
}

TEST(TyreForce, WheelspinBuildsWithTheDriveBeyondTheGripAndDiesAwayWhenItGrips) {
    const TyreTuning tuning = RearTyre();
    const vehicle::WheelSpinSettings& spin = tuning.spin;
    const vehicle::GripCurve& grip = tuning.tyre.grip;
    struct Row {
        const char* what;
        float forwardSpeed, drive, handbrake, spinBefore;
        bool spinsUp;
    };
    const Row rows[] = {
        {"drive within grip: the spin dies away", 0.0f, 2000.0f, 0.0f, 5.0f, false},
        {"drive beyond grip from a standstill", 0.0f, 6000.0f, 0.0f, 0.0f, true},
        {"far beyond grip, already near the most it spins", 0.0f, 60000.0f, 0.0f, spin.maxSpin - 0.1f, true},
        {"reversing beyond grip", 0.0f, -6000.0f, 0.0f, 2.0f, true},
        {"the handbrake outpulls the drive: the tyre is dragged, not spun", 10.0f, 3000.0f, 20000.0f, 5.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TyreContact patch = Patch(row.forwardSpeed, 0.0f);
        const TyreForce force = Roll(patch, {.drive = row.drive, .handbrake = row.handbrake}, 1,
                                     {.spin = row.spinBefore});
        if (row.spinsUp) {
            // Standing still, the tyre is asked for the whole drive; what it cannot pass builds the spin. Its grip
            // falls towards the spinning tyre's as the spin it had grows.
            const double spun = std::min(1.0, row.spinBefore / double(grip.spinGripSlip));
            const double spinning = kLoad * (1.0 - (1.0 - grip.spinRatio) * spun);
            EXPECT_NEAR(force.forward, std::copysign(spinning, row.drive), 0.01f);
            const double excess = (std::fabs(row.drive) - spinning) / kLoad;
            const double kept = row.spinBefore * (1.0 - spin.decayRate * kDt);
            const double expected = std::min(kept + excess * spin.buildRate * kDt, double(spin.maxSpin));
            EXPECT_NEAR(force.carry.spin, expected, 1e-4);
            EXPECT_NEAR(force.skid, std::min(1.0, 0.4 + excess), 1e-5);
        } else {
            EXPECT_NEAR(force.carry.spin, row.spinBefore * (1.0 - spin.decayRate * kDt), 1e-5);
        }
    }
}

TEST(TyreForce, ASpinningTyreSlidesAlongItsSlipSoMoreSpinLeavesLessSideGrip) {
    // A tyre that takes up its new side force at once, so one step shows the law and not the relaxation.
    TyreTuning tuning = RearTyre();
    tuning.tyre.grip.relaxationLength = 1e-4f;
    const float radius = tuning.tyre.grip.spinRatio * kLoad;
    // A drift's rear tyre, well past the slip curve's peak, overpowered by the drive.
    const TyreContact patch = Patch(12.0f, 6.0f);
    float lastSide = radius * 1.01f;
    for (const float spin : {2.0f, 4.0f, 8.0f, 16.0f, 28.0f}) {
        SCOPED_TRACE(spin);
        const TyreForce force = Roll(patch, {.drive = 20000.0f}, 1, {.spin = spin}, tuning);
        const double alongSlip = radius * std::fabs(patch.sideSpeed) / std::hypot(patch.sideSpeed, spin);
        EXPECT_LE(std::fabs(force.side), alongSlip * (1.0 + 1e-4)) << "no more sideways than its slip points";
        EXPECT_LT(std::fabs(force.side), lastSide) << "falls with every step of spin";
        EXPECT_LE(std::hypot(force.forward, force.side), radius * (1.0f + 1e-5f));
        EXPECT_GT(force.forward, 0.0f);
        lastSide = std::fabs(force.side);
    }
    EXPECT_LT(lastSide, 0.3f * radius) << "no floor of side grip, however fast it spins";
}

TEST(TyreForce, TheThrottleSetsTheSpinAndWithItTheSideGripAcrossTheWholePedal) {
    // The same drift held with more and more drive: the spin settles higher and the side force lower each time, so
    // the driver can choose the rear's grip, not only whether it spins.
    const TyreContact patch = Patch(12.0f, 6.0f);
    float lastSpin = -1.0f, lastSide = 2.0f * kLoad;
    for (const float drive : {4000.0f, 5500.0f, 7500.0f, 10000.0f, 12000.0f}) {
        SCOPED_TRACE(drive);
        const TyreForce settled = Roll(patch, {.drive = drive}, 600);
        EXPECT_GT(settled.carry.spin, lastSpin + 0.5f);
        EXPECT_LT(std::fabs(settled.side), lastSide);
        EXPECT_LT(settled.carry.spin, RearTyre().spin.maxSpin) << "settles short of its most";
        lastSpin = settled.carry.spin;
        lastSide = std::fabs(settled.side);
    }
}

TEST(TyreForce, AWheelInTheAirSpinsFreelyUnderPowerAndForgetsItsSideForce) {
    const vehicle::WheelSpinSettings spin = RearTyre().spin;
    const TyreCarry before{.lateralForce = 1500.0f, .spin = 4.0f};
    const TyreCarry powered = vehicle::TyreInTheAir(before, 2000.0f, spin, kDt);
    EXPECT_NEAR(powered.spin, 4.0 + spin.airBuildRate * kDt, 1e-5);
    EXPECT_EQ(powered.lateralForce, 0.0f);
    EXPECT_NEAR(vehicle::TyreInTheAir(before, 0.0f, spin, kDt).spin, 4.0 * (1.0 - spin.airDecayRate * kDt), 1e-5);
    TyreCarry flat{.spin = spin.airMaxSpin - 0.01f};
    for (int i = 0; i < 60; ++i) flat = vehicle::TyreInTheAir(flat, -500.0f, spin, kDt);
    EXPECT_FLOAT_EQ(flat.spin, spin.airMaxSpin) << "reversing too; never beyond its most";
}

}  // namespace
