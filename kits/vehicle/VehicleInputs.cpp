/*
 * Clamps and rounds one step's driver inputs, so equal requests give equal stored values.
 */
#include "kits/vehicle/VehicleInputs.h"

#include <algorithm>
#include <cmath>

namespace vehicle {
namespace {
float Round(float value, float low, float high) {
    if (!std::isfinite(value)) value = std::isnan(value) ? 0.0f : (value > 0.0f ? high : low);
    // Steer 0.5 scales to 63.5, rounds to 64 and returns 64/127, about 0.504.
    return std::round(std::clamp(value, low, high) * 127.0f) / 127.0f;
}
}  // namespace

VehicleInputs VehicleInputs::Quantized() const {
    return {Round(steer, -1.0f, 1.0f), Round(throttle, 0.0f, 1.0f), Round(brake, 0.0f, 1.0f), Round(handbrake, 0.0f, 1.0f)};
}

}  // namespace vehicle
