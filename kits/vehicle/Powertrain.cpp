#include "kits/vehicle/Powertrain.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Units.h"

namespace vehicle {
namespace {
constexpr float kUpshiftShare = 0.9f;     // of maxRpm
constexpr float kDownshiftTarget = 0.7f;  // of maxRpm: change down only if the lower gear would sit below this
// On the throttle the box changes down late: a lower gear mid-slide turns a drift into a spin. Braking for a bend
// it changes down early, so the car leaves the bend in a gear that pulls.
constexpr float kDownshiftBelow = 0.3f;         // of maxRpm
constexpr float kDownshiftBelowBraking = 0.5f;  // of maxRpm
constexpr float kDownshiftTargetBraking = 0.6f; // of maxRpm
}  // namespace

Powertrain::Powertrain(const PowertrainSettings& settings, float wheelRadius)
    : settings(settings), wheelRadius(std::max(wheelRadius, 0.05f)), rpm(settings.idleRpm) {}

float Powertrain::TorqueFactor(float atRpm) const {
    const float range = std::max(settings.maxRpm - settings.idleRpm, 1.0f);
    const float x = std::clamp((atRpm - settings.idleRpm) / range, 0.0f, 1.0f);
    return 1.0f - 0.8333f * (x - 0.6f) * (x - 0.6f);
}

float Powertrain::Ratio(int forGear) const {
    if (forGear < 0) return settings.reverseRatio * settings.finalDrive;
    const int count = static_cast<int>(settings.gearRatios.size());
    const int index = std::clamp(forGear, 1, std::max(count, 1)) - 1;
    const float ratio = count > 0 ? settings.gearRatios[static_cast<std::size_t>(index)] : 1.0f;
    return ratio * settings.finalDrive;
}

float Powertrain::RpmAt(float wheelSpeed, int forGear) const {
    return std::fabs(wheelSpeed) / wheelRadius * Ratio(forGear) * engine::kRpmPerRadianPerSecond;
}

float Powertrain::EngineBrakeForce() const {
    const float range = std::max(settings.maxRpm - settings.idleRpm, 1.0f);
    const float share = std::clamp((rpm - settings.idleRpm) / range, 0.0f, 1.0f);
    return 0.15f * settings.maxTorque * Ratio(gear) / wheelRadius * share;
}

float Powertrain::Update(const Step& step) {
    const int topGear = std::max(static_cast<int>(settings.gearRatios.size()), 1);
    const float throttle = std::clamp(step.throttle, 0.0f, 1.0f);

    if (step.reverse) {
        gear = -1;
        shiftTimer = 0.0f;
    } else if (gear < 1) {
        gear = 1;
    }

    // The automatic box shifts on road speed so that wheelspin in a slide does not change up mid-drift.
    const float road = step.reverse ? -step.forwardSpeed : step.forwardSpeed;
    if (shiftTimer > 0.0f) shiftTimer = std::max(0.0f, shiftTimer - step.dt);
    if (gear >= 1 && shiftTimer <= 0.0f) {
        const float roadRpm = RpmAt(std::max(road, 0.0f), gear);
        if (gear < topGear && roadRpm > kUpshiftShare * settings.maxRpm) {
            ++gear;
            shiftTimer = kShiftSeconds;
        } else if (gear > 1 &&
                   RpmAt(std::max(road, 0.0f), gear - 1) <
                       (step.braking ? kDownshiftTargetBraking : kDownshiftTarget) * settings.maxRpm &&
                   roadRpm < (step.braking ? kDownshiftBelowBraking : kDownshiftBelow) * settings.maxRpm) {
            --gear;
            shiftTimer = kShiftSeconds * 0.5f;
        }
    }

    // Below the gear's idle speed the clutch slips, so the engine never drops under idle while driving off.
    const float spinRpm = RpmAt(std::max(road, 0.0f) + std::max(step.wheelSpin, 0.0f), gear);
    const float idleBlend = step.engineRunning ? settings.idleRpm + throttle * 0.35f * (settings.maxRpm - settings.idleRpm) : 0.0f;
    float target = std::max(spinRpm, gear == 1 || gear == -1 ? idleBlend : settings.idleRpm);
    if (!step.engineRunning) target = 0.0f;
    target = std::min(target, settings.maxRpm * 1.02f);
    // The needle follows quickly but not in one step, so the engine sound does not jump.
    rpm += (target - rpm) * std::min(1.0f, step.dt * 12.0f);
    if (!step.engineRunning && rpm < 1.0f) rpm = 0.0f;

    if (!step.engineRunning || shiftTimer > 0.0f || throttle <= 0.0f) return 0.0f;

    const float limit = step.reverse ? kReverseTopSpeed : step.topSpeed;
    // The drive fades over the last 1 m/s below the limit instead of switching off and on.
    const float speedCut = std::clamp(limit - road, 0.0f, 1.0f);
    const float revCut = RpmAt(std::max(road, 0.0f), gear) >= settings.maxRpm ? 0.0f : 1.0f;
    const float torque = settings.maxTorque * TorqueFactor(std::max(rpm, settings.idleRpm)) * throttle;
    const float force = torque * Ratio(gear) / wheelRadius * speedCut * revCut;
    return step.reverse ? -force : force;
}

void Powertrain::Restore(const Snapshot& snapshot) {
    gear = snapshot.gear;
    rpm = snapshot.rpm;
    shiftTimer = snapshot.shiftTimer;
}

}  // namespace vehicle
