#include "kits/vehicle/Powertrain.h"

#include <gtest/gtest.h>

#include "engine/core/Units.h"

namespace {

using vehicle::Powertrain;
using vehicle::PowertrainSettings;

constexpr float kRadius = 0.33f;

// Speed (m/s) at which the engine turns at `rpm` in a gear with overall ratio `ratio`.
float SpeedAt(float rpm, float ratio) { return rpm / engine::kRpmPerRadianPerSecond / ratio * kRadius; }

/// Runs the box at a fixed road speed until it settles; returns the drive force of the last step.
float Settle(Powertrain& p, Powertrain::Step step, int steps = 240) {
    float force = 0.0f;
    for (int i = 0; i < steps; ++i) force = p.Update(step);
    return force;
}

TEST(Powertrain, TorqueCurvePeaksInTheUpperMiddleOfTheRevRange) {
    PowertrainSettings s;
    const Powertrain p(s, kRadius);
    const float peakRpm = s.idleRpm + 0.6f * (s.maxRpm - s.idleRpm);
    EXPECT_NEAR(p.TorqueFactor(peakRpm), 1.0f, 1e-4f);
    EXPECT_NEAR(p.TorqueFactor(s.idleRpm), 0.7f, 0.01f);
    EXPECT_LT(p.TorqueFactor(s.maxRpm), 1.0f);
    EXPECT_GT(p.TorqueFactor(s.maxRpm), p.TorqueFactor(s.idleRpm));
    EXPECT_FLOAT_EQ(p.TorqueFactor(0.0f), p.TorqueFactor(s.idleRpm)) << "below idle the curve holds its idle value";
}

TEST(Powertrain, ShiftsUpThroughTheGearsAsTheRoadSpeedRises) {
    PowertrainSettings s;
    Powertrain p(s, kRadius);
    int lastGear = 1;
    for (float v = 0.0f; v < 70.0f; v += 0.05f) {
        p.Update({.throttle = 1.0f, .forwardSpeed = v, .topSpeed = 100.0f});
        if (p.Gear() == 0) continue;  // the clutch is out while a gear changes
        EXPECT_GE(p.Gear(), lastGear) << "at " << v << " m/s";
        EXPECT_LE(p.Rpm(), s.maxRpm * 1.02f + 1.0f);
        lastGear = p.Gear();
    }
    EXPECT_EQ(lastGear, static_cast<int>(s.gearRatios.size()));
}

TEST(Powertrain, ChangesDownLateOnTheThrottleAndEarlierWhenBraking) {
    PowertrainSettings s;
    const float third = s.gearRatios[2] * s.finalDrive;
    // In third at 35 % of the rev range: on the throttle the box holds third, braking it changes down.
    const float v = SpeedAt(0.35f * s.maxRpm, third);
    Powertrain onThrottle(s, kRadius), braking(s, kRadius);
    onThrottle.Restore({3, 0.35f * s.maxRpm, 0.0f});
    braking.Restore({3, 0.35f * s.maxRpm, 0.0f});
    Settle(onThrottle, {.throttle = 0.5f, .forwardSpeed = v}, 30);
    Settle(braking, {.throttle = 0.0f, .braking = true, .forwardSpeed = v}, 30);
    EXPECT_EQ(onThrottle.SelectedGear(), 3);
    EXPECT_LT(braking.SelectedGear(), 3);
}

TEST(Powertrain, NoDriveWithoutTheEngineOrTheThrottleOrDuringAShift) {
    PowertrainSettings s;
    Powertrain running(s, kRadius), off(s, kRadius), idle(s, kRadius);
    EXPECT_GT(Settle(running, {.throttle = 1.0f, .forwardSpeed = 2.0f}), 0.0f);
    EXPECT_EQ(Settle(off, {.throttle = 1.0f, .engineRunning = false, .forwardSpeed = 2.0f}), 0.0f);
    EXPECT_EQ(off.Rpm(), 0.0f);
    EXPECT_EQ(Settle(idle, {.throttle = 0.0f, .forwardSpeed = 2.0f}), 0.0f);

    // Just past the change-up point the clutch is out for the shift time.
    Powertrain shifting(s, kRadius);
    const float first = s.gearRatios[0] * s.finalDrive;
    const float force = shifting.Update({.throttle = 1.0f, .forwardSpeed = SpeedAt(0.95f * s.maxRpm, first)});
    EXPECT_EQ(force, 0.0f);
    EXPECT_EQ(shifting.Gear(), 0);
    EXPECT_EQ(shifting.SelectedGear(), 2);
}

TEST(Powertrain, CutsTheDriveAtTheTopSpeed) {
    PowertrainSettings s;
    Powertrain p(s, kRadius);
    p.Restore({static_cast<int>(s.gearRatios.size()), 5000.0f, 0.0f});
    const float top = 50.0f;
    EXPECT_GT(Settle(p, {.throttle = 1.0f, .forwardSpeed = top - 2.0f, .topSpeed = top}), 0.0f);
    EXPECT_EQ(Settle(p, {.throttle = 1.0f, .forwardSpeed = top, .topSpeed = top}), 0.0f);
    EXPECT_EQ(Settle(p, {.throttle = 1.0f, .forwardSpeed = top + 5.0f, .topSpeed = top}), 0.0f);
}

TEST(Powertrain, ReverseDrivesBackwardsUpToItsOwnLimit) {
    PowertrainSettings s;
    Powertrain p(s, kRadius);
    EXPECT_LT(Settle(p, {.throttle = 1.0f, .reverse = true, .forwardSpeed = -1.0f}), 0.0f);
    EXPECT_EQ(p.Gear(), -1);
    EXPECT_EQ(Settle(p, {.throttle = 1.0f, .reverse = true, .forwardSpeed = -Powertrain::kReverseTopSpeed - 0.5f}), 0.0f);
    // Forward again selects first gear.
    Settle(p, {.throttle = 1.0f, .forwardSpeed = 0.0f}, 1);
    EXPECT_EQ(p.SelectedGear(), 1);
}

}  // namespace
