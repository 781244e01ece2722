/*
 * Checks drift detection in two ways: a table of single states put to the stateless StartsDrift
 * rule and to the first Update of a new detector, and sequences of Update calls in which the
 * answer also depends on the steps before. The sequences cover the gap between the values that
 * start a drift and those that end it, the grace time at small slip, and the endings that get no
 * grace. Each test builds its own detectors, so no drift carries over from one test to another.
 */
#include "kits/vehicle/DriftDetector.h"

#include <gtest/gtest.h>

#include "engine/core/Units.h"

namespace {

using vehicle::DriftDetector;
using vehicle::DriftThresholds;

constexpr float kStep = 1.0f / 60.0f;

struct RuleCase {
    const char* what;
    float slip;   // (rad)
    float speed;  // (m/s)
    int wheels;   // on the ground
    bool drifts;
};

// The instantaneous rule with the default thresholds: 0.2 rad .. a right angle, 10 m/s, two wheels down.
const RuleCase kRuleCases[] = {
    {.what = "straight at speed", .slip = 0.0f, .speed = 30.0f, .wheels = 4, .drifts = false},
    {.what = "grip cornering, small slip", .slip = 0.1f, .speed = 25.0f, .wheels = 4, .drifts = false},
    {.what = "just below the drift angle", .slip = 0.19f, .speed = 25.0f, .wheels = 4, .drifts = false},
    {.what = "at the drift angle", .slip = 0.2f, .speed = 25.0f, .wheels = 4, .drifts = true},
    {.what = "sliding left counts the same", .slip = -0.5f, .speed = 25.0f, .wheels = 4, .drifts = true},
    {.what = "deep slide", .slip = 1.2f, .speed = 20.0f, .wheels = 4, .drifts = true},
    {.what = "right angle", .slip = 1.5708f, .speed = 20.0f, .wheels = 4, .drifts = true},
    {.what = "beyond a right angle is a spin", .slip = 1.8f, .speed = 20.0f, .wheels = 4, .drifts = false},
    {.what = "rolling backwards", .slip = 3.1f, .speed = 20.0f, .wheels = 4, .drifts = false},
    {.what = "too slow", .slip = 0.6f, .speed = 9.5f, .wheels = 4, .drifts = false},
    {.what = "at the speed limit", .slip = 0.6f, .speed = 10.0f, .wheels = 4, .drifts = true},
    {.what = "two wheels down still drifts", .slip = 0.6f, .speed = 20.0f, .wheels = 2, .drifts = true},
    {.what = "one wheel down is airborne", .slip = 0.6f, .speed = 20.0f, .wheels = 1, .drifts = false},
    {.what = "airborne", .slip = 0.6f, .speed = 20.0f, .wheels = 0, .drifts = false},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RuleCase; without it a parameter is printed as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.what; }

class DriftRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(DriftRule, StartsOnlyWithAngleSpeedAndGround) {
    const RuleCase& c = GetParam();
    EXPECT_EQ(DriftDetector::StartsDrift(DriftThresholds{}, c.slip, c.speed, c.wheels), c.drifts) << c.what;
    // The same state fed to a fresh detector gives the same answer on the first step.
    DriftDetector detector;
    // A new detector is not drifting yet, so Update has to apply the starting limits here and not
    // the looser ones that keep a drift going.
    EXPECT_EQ(detector.Update(c.slip, c.speed, c.wheels, kStep), c.drifts) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, DriftRule, ::testing::ValuesIn(kRuleCases));

TEST(DriftDetector, HoldsBetweenExitAndEnterAngle) {
    DriftDetector detector;
    EXPECT_FALSE(detector.Update(0.15f, 20.0f, 4, kStep)) << "0.15 rad does not start a drift";
    EXPECT_TRUE(detector.Update(0.3f, 20.0f, 4, kStep));
    // 120 steps are two seconds, well past the grace time bounded in the next test, so 0.15 rad
    // must hold the drift by itself.
    for (int i = 0; i < 120; ++i) EXPECT_TRUE(detector.Update(0.15f, 20.0f, 4, kStep)) << "held at step " << i;
}

TEST(DriftDetector, SurvivesASideSwapButEndsWhenTheCarStraightens) {
    DriftDetector detector;
    ASSERT_TRUE(detector.Update(0.5f, 20.0f, 4, kStep));
    // Swinging from one side to the other passes zero slip for a few steps.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(detector.Update(0.0f, 20.0f, 4, kStep));
    EXPECT_TRUE(detector.Update(-0.5f, 20.0f, 4, kStep));
    // Straightened out for good: the flag drops once the grace time is over.
    int steps = 0;
    while (detector.Update(0.02f, 20.0f, 4, kStep) && steps < 600) ++steps;
    // The count is of updates that still reported a drift: more than 5 and fewer than 30 puts the
    // drop between the 7th and the 30th update, about 0.12 to 0.5 s. A flag that never drops stops
    // at 600 and fails the upper bound.
    EXPECT_GT(steps, 5);
    EXPECT_LT(steps, 30);
}

TEST(DriftDetector, EndsAtOnceWhenTooSlowOrSpun) {
    DriftDetector slow;
    ASSERT_TRUE(slow.Update(0.5f, 20.0f, 4, kStep));
    EXPECT_TRUE(slow.Update(0.5f, 8.5f, 4, kStep)) << "between exit and enter speed the drift goes on";
    // One update below the exit speed must be enough; unlike a small slip, low speed gets no grace
    // time.
    EXPECT_FALSE(slow.Update(0.5f, 7.0f, 4, kStep));

    DriftDetector spun;
    ASSERT_TRUE(spun.Update(1.2f, 20.0f, 4, kStep));
    EXPECT_FALSE(spun.Update(2.0f, 20.0f, 4, kStep));
}

TEST(DriftDetector, ThresholdsFollowTheCarsDriftAngle) {
    const DriftThresholds t = DriftThresholds::ForSlipAngleDegrees(9.0f);
    EXPECT_FALSE(DriftDetector::StartsDrift(t, engine::Radians(8.5f), 20.0f, 4));
    // 9 degrees is about 0.157 rad and this slip about 0.166 rad, which the default 0.2 rad would
    // reject, so it passes only if the given angle sets the limit.
    EXPECT_TRUE(DriftDetector::StartsDrift(t, engine::Radians(9.5f), 20.0f, 4));
    EXPECT_LT(t.exitSlip, t.enterSlip);
}

}  // namespace
