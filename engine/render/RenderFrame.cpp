/*
 * Gathers what a frame is drawn from: the camera's matrices and frustum, the lights that count and
 * the list of meshes. FrameView::Of comes first, as both Gather functions measure from its eye,
 * and the lights are also culled by its frustum. Lights and draw items keep pointers to the
 * components, so they hold only while those live.
 */
#include "engine/render/RenderFrame.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/EnabledList.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ShaderSources.h"

namespace engine {

// A point is inside when -w <= x <= w, and likewise for y and z, so each sum or difference of rows
// is a plane facing inward. glm indexes the column first, hence m[column][row].
Frustum FrustumOf(const Mat4& m) {
    // Rows of the view-projection give the clip planes (left, right, bottom, top, near, far).
    const Vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]};
    const Vec4 r1{m[0][1], m[1][1], m[2][1], m[3][1]};
    const Vec4 r2{m[0][2], m[1][2], m[2][2], m[3][2]};
    const Vec4 r3{m[0][3], m[1][3], m[2][3], m[3][3]};
    const std::array<Vec4, 6> raw = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    Frustum planes;
    for (std::size_t i = 0; i < 6; ++i) {
        // With unit normals the plane equation gives a true distance, which SphereVisible compares
        // with a radius.
        const float length = glm::length(Vec3(raw[i]));
        planes[i] = {Vec3(raw[i]) / length, raw[i].w / length};
    }
    return planes;
}

// A sphere of radius 5 centred 4 outside a plane still counts as visible; at 6 it does not. Near
// the frustum's corners it may pass spheres that are just out of view.
bool SphereVisible(const Frustum& frustum, Vec3 center, float radius) {
    for (const Plane& plane : frustum)
        if (glm::dot(plane.n, center) + plane.d < -radius) return false;
    return true;
}

FrameView FrameView::Of(const Camera& camera, int width, int height) {
    FrameView v;
    v.camera = &camera;
    v.env = RenderSettings::Current();
    v.quality = GraphicsQuality::Settings();
    v.width = width;
    v.height = height;
    v.aspect = static_cast<float>(width) / static_cast<float>(height);
    v.eye = camera.Object().DrawnPosition();
    v.eyeRotation = camera.Object().DrawnRotation();
    v.eyeForward = v.eyeRotation * kForward;
    v.view = Camera::ViewMatrix(v.eye, v.eyeRotation);
    v.projection = camera.ProjectionMatrix(v.aspect);
    v.viewProjection = v.projection * v.view;
    // Until a caller puts in the last frame's matrix, the camera counts as still.
    v.previousViewProjection = v.viewProjection;
    v.frustum = FrustumOf(v.viewProjection);
    v.nearClip = std::max(camera.nearClip, 1e-4f);
    v.farClip = std::max(camera.farClip, v.nearClip * 1.001f);
    if (Time::UnscaledDelta() > 0.0f) v.frameSeconds = Time::UnscaledDelta();
    return v;
}

SceneLights SceneLights::Gather(const FrameView& view) {
    SceneLights lights;
    EnabledList<Light>::ForEach([&](const Light& light) {
        if (light.type == LightType::Directional && light.intensity > 0.0f &&
            (!lights.sun || light.intensity > lights.sun->intensity))
            lights.sun = &light;
    });
    if (lights.sun) {
        lights.sunDirection = glm::normalize(lights.sun->Object().DrawnRotation() * kForward);
        lights.sunColor = Rgb(lights.sun->color) * lights.sun->intensity;
    }

    struct Near {
        const Light* light;
        float distance;
    };
    std::vector<Near> inView;
    EnabledList<Light>::ForEach([&](const Light& light) {
        // Written as !(x > 0) so that NaN is dropped too.
        if (light.type == LightType::Directional || !(light.intensity > 0.0f) || !(light.range > 0.0f)) return;
        const Vec3 at = light.Object().DrawnPosition();
        if (!SphereVisible(view.frustum, at, light.range)) return;
        inView.push_back({&light, glm::length(at - view.eye)});
    });
    std::sort(inView.begin(), inView.end(), [](const Near& a, const Near& b) { return a.distance < b.distance; });
    // The clamp comes before the cast, as a negative count would turn into a huge one.
    const auto most = static_cast<std::size_t>(std::clamp(view.quality.maxLights, 0, ShaderSources::kMaxLights));
    for (std::size_t i = 0; i < std::min(inView.size(), most); ++i) lights.locals.push_back(inView[i].light);
    return lights;
}

void DrawItem::Gather(const FrameView& view, std::vector<DrawItem>& out) {
    out.clear();
    EnabledList<MeshRenderer>::ForEach([&](const MeshRenderer& renderer) {
        if (!renderer.mesh || renderer.mesh->Empty()) return;
        const Mat4 model = renderer.Object().DrawnLocalToWorld();
        const MeshBounds& bounds = renderer.mesh->Bounds();
        // The longest axis keeps the sphere large enough under uneven scale: axes 1, 2 and 3 give
        // 3.
        const float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
        const Vec3 center = Vec3(model * Vec4(bounds.Center(), 1.0f));
        // Nothing is culled here. The depth runs along the view direction and is negative behind
        // the eye.
        out.push_back({&renderer, model, center, glm::length(bounds.HalfSize()) * scale,
                       glm::dot(center - view.eye, view.eyeForward), !(renderer.material.baseColor.a < 1.0f), model});
    });
}

}  // namespace engine
