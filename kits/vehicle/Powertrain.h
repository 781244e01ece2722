#pragma once
// The car's engine and automatic gearbox: turns the throttle and the road speed into a drive force at the
// wheels, with a torque curve, a rev limiter, gear changes with a short torque cut, reverse and the top-speed cut.

#include "kits/vehicle/CarTemplate.h"

namespace vehicle {

class Powertrain {
public:
    Powertrain() = default;
    Powertrain(const PowertrainSettings& settings, float wheelRadius);

    /// Share of the peak torque the engine gives at this rpm: 0.7 at idle, 1 at 60 % of the rev range.
    float TorqueFactor(float rpm) const;

    struct Step {
        float throttle = 0.0f;        ///< 0..1
        bool braking = false;         ///< a brake is on: the box changes down earlier, ready for the bend
        bool reverse = false;         ///< drive backwards (reverse gear) instead of forwards
        bool engineRunning = true;
        float forwardSpeed = 0.0f;    ///< (m/s) road speed along the car's nose, negative backwards
        float wheelSpin = 0.0f;       ///< (m/s) how much faster the driven wheels turn than the road, for the rpm
        float topSpeed = 60.0f;       ///< (m/s) the drive is cut above it
        float dt = 1.0f / 60.0f;      ///< (s)
    };
    /// Advances one fixed step; returns the total drive force at the driven wheels (N), negative backwards.
    float Update(const Step& step);

    float Rpm() const { return rpm; }
    /// 1.. forward, -1 reverse, 0 while the clutch is out during a change.
    int Gear() const { return shiftTimer > 0.0f ? 0 : gear; }
    int SelectedGear() const { return gear; }
    /// (N) engine braking at the wheels with the throttle closed in the current gear at this rpm.
    float EngineBrakeForce() const;

    /// What a replay keyframe restores.
    struct Snapshot {
        int gear = 1;
        float rpm = 0.0f;
        float shiftTimer = 0.0f;
    };
    Snapshot Save() const { return {gear, rpm, shiftTimer}; }
    void Restore(const Snapshot& snapshot);

    static constexpr float kShiftSeconds = 0.15f;  ///< (s) torque cut while a gear changes
    static constexpr float kReverseTopSpeed = 11.0f;  ///< (m/s) about 40 km/h

private:
    float Ratio(int forGear) const;
    float RpmAt(float wheelSpeed, int forGear) const;

    PowertrainSettings settings;
    float wheelRadius = 0.33f;
    int gear = 1;
    float rpm = 0.0f;
    float shiftTimer = 0.0f;
};

}  // namespace vehicle
