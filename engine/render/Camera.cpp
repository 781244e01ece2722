/*
 * Cameras join a shared list while enabled, and the renderer's choice is a scan of that list. The
 * static matrix functions do the maths for any pose or lens, and the member versions feed them the
 * object's pose and the camera's fields. World-to-pixel and pixel-to-ray conversions rest on the
 * same conventions, so a change to the projection has to be made in both.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include <glm/ext/matrix_clip_space.hpp>

#include "engine/core/SceneObject.h"
#include "engine/render/EnabledList.h"

namespace engine {

void Camera::OnEnable() { EnabledList<Camera>::Add(*this); }

void Camera::OnDisable() { EnabledList<Camera>::Remove(*this); }

Camera* Camera::Main() {
    Camera* best = nullptr;
    EnabledList<Camera>::ForEach([&](Camera& camera) {
        // Strictly greater, so with priorities 0, 5, 5 the second camera stays chosen.
        if (best == nullptr || camera.priority > best->priority) best = &camera;
    });
    return best;
}

Mat4 Camera::ViewMatrix(Vec3 position, Quat rotation) {
    // The inverse of the camera's pose: its own axes already are the view's axes.
    const Quat inverse = glm::conjugate(glm::normalize(rotation));
    Mat4 view = glm::mat4_cast(inverse);
    // The translation is the negated position in camera axes: an unrotated camera at z = -10 gets
    // +10, putting the world origin 10 ahead.
    view[3] = Vec4(inverse * -position, 1.0f);
    return view;
}

Mat4 Camera::ProjectionMatrix(float fieldOfViewDegrees, float aspect, float nearClip, float farClip) {
    const float fov = glm::radians(std::clamp(fieldOfViewDegrees, 1.0f, 179.0f));
    const float nearPlane = std::max(nearClip, 1e-4f);
    // Keeps the depth range from being empty, which would divide by zero: near 0.3 with far 0.1
    // gives far 0.3003.
    const float farPlane = std::max(farClip, nearPlane * 1.001f);
    return glm::perspectiveLH_NO(fov, aspect > 0.0f ? aspect : 1.0f, nearPlane, farPlane);
}

Mat4 Camera::ViewMatrix() const { return ViewMatrix(Object().Position(), Object().Rotation()); }

Mat4 Camera::ProjectionMatrix(float aspect) const { return ProjectionMatrix(fieldOfView, aspect, nearClip, farClip); }

Vec3 Camera::WorldToScreen(Vec3 world, Vec2 viewport) const {
    const Vec4 eye = ViewMatrix() * Vec4(world, 1.0f);
    const Vec4 clip = ProjectionMatrix(viewport.y > 0.0f ? viewport.x / viewport.y : 1.0f) * eye;
    // w equals the distance along the view, so a point level with the eye has no projection and
    // gets the viewport centre.
    if (std::abs(clip.w) < 1e-9f) return {viewport * 0.5f, eye.z};
    const Vec2 ndc = Vec2(clip) / clip.w;
    return {(ndc * 0.5f + 0.5f) * viewport, eye.z};
}

void Camera::ScreenPointToRay(Vec2 pixel, Vec2 viewport, Vec3& origin, Vec3& direction) const {
    const float aspect = viewport.y > 0.0f ? viewport.x / viewport.y : 1.0f;
    const Vec2 ndc = viewport.x > 0.0f && viewport.y > 0.0f ? pixel / viewport * 2.0f - 1.0f : Vec2(0.0f);
    // Same clamp as the projection, so rays match the picture. At 90 degrees and aspect 2, the
    // right edge gives (2, 0, 1) before normalizing.
    const float tanHalf = std::tan(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)) * 0.5f);
    const Vec3 local = glm::normalize(Vec3(ndc.x * tanHalf * aspect, ndc.y * tanHalf, 1.0f));
    origin = Object().Position();
    direction = Object().Rotation() * local;
}

}  // namespace engine
