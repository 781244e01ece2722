/*
 * Builds a quaternion from Euler degrees.
 */
#include "engine/core/Math.h"

namespace engine {

Quat RotationFromEulerDegrees(Vec3 degrees) {
    const Vec3 r = glm::radians(degrees);
    const Quat yaw = glm::angleAxis(r.y, kUp);
    const Quat pitch = glm::angleAxis(r.x, kRight);
    const Quat roll = glm::angleAxis(r.z, kForward);
    // The rightmost factor acts first: roll, then pitch, then yaw.
    return yaw * pitch * roll;
}

}  // namespace engine
