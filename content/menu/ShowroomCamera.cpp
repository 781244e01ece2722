/*
 * Moves its object around the target on a level circle: each late frame advances the angle, then
 * Place turns it into a position and a rotation facing the target.
 */
#include "content/menu/ShowroomCamera.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Units.h"

namespace content {

void ShowroomCamera::Place() {
    const float radians = glm::radians(angle);
    const engine::Vec3 eye = target + engine::Vec3(std::sin(radians) * distance, height, std::cos(radians) * distance);
    const engine::Vec3 f = glm::normalize(target - eye);
    const engine::Quat yaw = glm::angleAxis(std::atan2(f.x, f.z), engine::kUp);
    // Negated because a positive turn about the right axis tips the view down. The clamp keeps
    // rounding from pushing asin out of range into NaN.
    const engine::Quat pitch = glm::angleAxis(std::asin(-std::clamp(f.y, -1.0f, 1.0f)), engine::kRight);
    Object().SetPose(eye, yaw * pitch);
}

void ShowroomCamera::OnLateFrame() {
    angle = std::fmod(angle + degreesPerSecond * engine::Time::UnscaledDelta(), 360.0f);
    Place();
}

}  // namespace content
