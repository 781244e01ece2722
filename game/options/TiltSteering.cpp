#include "game/options/TiltSteering.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Units.h"
#include "engine/input/Input.h"
#include "engine/input/Sensors.h"

namespace game {

void TiltSteering::OnFrame() {
    const engine::Vec3 a = readAcceleration ? readAcceleration() : engine::Sensors::Acceleration();
    const float g = glm::length(a);
    steer = 0.0f;
    if (g > 1.0f) {  // no reading (or free fall) leaves the steering alone
        // Held sideways the long edge is the device's Y axis: gravity along it grows as the device turns.
        const float tilt = engine::Degrees(std::asin(std::clamp(a.y / g, -1.0f, 1.0f)));
        const float past = std::max(std::abs(tilt) - deadZoneDegrees, 0.0f);
        steer = std::copysign(std::min(past / std::max(fullLockDegrees - deadZoneDegrees, 1.0f), 1.0f), tilt);
        if (invert) steer = -steer;
    }
    engine::Input::SetScreenAxis("Steer", steer);
}

void TiltSteering::OnDisable() {
    steer = 0.0f;
    engine::Input::SetScreenAxis("Steer", 0.0f);
}

}  // namespace game
