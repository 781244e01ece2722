/*
 * Runs a two-state machine over per-step readings: Update tests the entry limits while the flag is
 * off and the looser exit limits while it is on. Between steps only the flag and failingFor carry
 * over.
 */
#include "kits/vehicle/DriftDetector.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Units.h"

namespace vehicle {

DriftThresholds DriftThresholds::ForSlipAngleDegrees(float driftSlipAngleDegrees) {
    DriftThresholds t;
    // Keeps enterSlip above zero and, at 89 degrees (1.553 rad), still below the default maxSlip;
    // 12 degrees gives 0.209 to enter and 0.126 to exit.
    const float degrees = std::clamp(driftSlipAngleDegrees, 1.0f, 89.0f);
    t.enterSlip = engine::Radians(degrees);
    t.exitSlip = t.enterSlip * 0.6f;
    return t;
}

bool DriftDetector::StartsDrift(const DriftThresholds& t, float slipAngle, float speed, int wheelsOnGround) {
    const float slip = std::fabs(slipAngle);
    return slip >= t.enterSlip && slip <= t.maxSlip && speed >= t.enterSpeed && wheelsOnGround >= t.minWheelsOnGround;
}

bool DriftDetector::HoldsDrift(const DriftThresholds& t, float slipAngle, float speed, int wheelsOnGround) {
    const float slip = std::fabs(slipAngle);
    return slip >= t.exitSlip && slip <= t.maxSlip && speed >= t.exitSpeed && wheelsOnGround >= t.minWheelsOnGround;
}

bool DriftDetector::Update(float slipAngle, float speed, int wheelsOnGround, float dt) {
    if (!drifting) {
        drifting = StartsDrift(thresholds, slipAngle, speed, wheelsOnGround);
        failingFor = 0.0f;
        return drifting;
    }
    if (HoldsDrift(thresholds, slipAngle, speed, wheelsOnGround)) {
        failingFor = 0.0f;
        return true;
    }
    // Speed lost or a spin past a right angle ends the drift at once; a small angle may be a side swap.
    const bool tooSlow = speed < thresholds.exitSpeed;
    const bool spun = std::fabs(slipAngle) > thresholds.maxSlip;
    // Too few wheels on the ground also lands here and gets the grace time. Any held step clears
    // the sum, so only consecutive failures add up.
    failingFor += dt;
    if (tooSlow || spun || failingFor > thresholds.graceSeconds) {
        drifting = false;
        failingFor = 0.0f;
    }
    return drifting;
}

// Leaves the thresholds as they are.
void DriftDetector::Reset() {
    drifting = false;
    failingFor = 0.0f;
}

}  // namespace vehicle
