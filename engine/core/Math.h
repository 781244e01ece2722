#pragma once
// The engine's vector types: metres, radians. Axes: +X right, +Y up, +Z forward (as a car's nose points),
// a left-handed basis, so a positive turn about +Y swings +Z towards +X: a turn to the right.

#define GLM_FORCE_RADIANS
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};

inline Quat IdentityRotation() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }
/// Rotation from Euler angles in degrees, applied Z, then X, then Y (yaw last), as level designers write them.
Quat RotationFromEulerDegrees(Vec3 degrees);

}  // namespace engine
