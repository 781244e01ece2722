#pragma once
// Everything of a car's driving state besides its body's pose and velocities that decides its next steps:
// gearbox, drift flag, steering, direction and wheelspin. A replay keyframe holds one and puts it back.

#include <array>

#include "kits/vehicle/CarTemplate.h"
#include "kits/vehicle/DriftDetector.h"
#include "kits/vehicle/Powertrain.h"

namespace vehicle {

struct DynamicsSnapshot {
    Powertrain::Snapshot powertrain;
    DriftDetector::Snapshot drift;
    float steerAngle = 0.0f;   ///< (rad)
    bool reverse = false;
    float standstill = 0.0f;   ///< (s) the brake has been held at a standstill
    std::array<float, CarTemplate::kWheelCount> wheelSpin{};  ///< (m/s)
};

}  // namespace vehicle
