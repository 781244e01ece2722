#pragma once
// What the driver (player, autopilot or replay) asks of a car in one fixed step.

namespace vehicle {

struct VehicleInputs {
    float steer = 0.0f;      ///< -1 full left .. 1 full right
    float throttle = 0.0f;   ///< 0..1
    float brake = 0.0f;      ///< 0..1; held at a standstill it drives backwards
    float handbrake = 0.0f;  ///< 0..1
    friend bool operator==(const VehicleInputs&, const VehicleInputs&) = default;

    /// The inputs as the car reads them: clamped to their ranges and rounded to 1/127 steps, so that a recording
    /// of the rounded values replays exactly what the car did. NaN reads as 0.
    VehicleInputs Quantized() const;
};

}  // namespace vehicle
