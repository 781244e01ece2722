#include "engine/render/ShadowPass.h"

#include <algorithm>
#include <cmath>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/GpuMeshCache.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/ShaderSources.h"

namespace engine {
namespace {

constexpr float kCastersBehind = 150.0f;  // (m) towards the sun, for tall scenery outside the view

/// The sun's view and projection over a sphere round the near part of the camera's view, out to `distance`.
struct LightFrame {
    // World to light space: x and y lie across the map, z runs away from the sun.
    Mat4 view{1.0f};
    Mat4 viewProjection{1.0f};
    float radius = 0.0f;  // (m) half the side of the square the map covers
    float depth = 0.0f;   // (m) from the map's near plane to its far plane
};

// Averages the eight corners of the view volume, takes the farthest corner as the radius, then
// snaps the centre to the texel grid in light space. The sun pointer inside the lights must be
// non-null, as its object supplies the rotation.
LightFrame FitToView(const FrameView& v, const Light& sun, Vec3 sunDirection, float distance, int mapSize) {
    // The sphere is fixed in size so the shadow map does not swim as the camera turns; its centre moves in
    // whole texels for the same reason.
    const float tanHalf = std::tan(glm::radians(std::clamp(v.camera->fieldOfView, 1.0f, 179.0f)) * 0.5f);
    Vec3 corners[8];
    int k = 0;
    for (const float d : {v.nearClip, distance})
        for (const float sx : {-1.0f, 1.0f})
            for (const float sy : {-1.0f, 1.0f})
                corners[k++] = v.eye + v.eyeRotation * Vec3(sx * d * tanHalf * v.aspect, sy * d * tanHalf, d);
    Vec3 center(0.0f);
    for (const Vec3& c : corners) center += c * 0.125f;
    float radius = 0.0f;
    for (const Vec3& c : corners) radius = std::max(radius, glm::length(c - center));
    // Rounding up to whole metres hides the tiny float differences that turning the camera causes,
    // so the texel size stays constant.
    radius = std::ceil(radius);
    const Quat lightRotation = sun.Object().DrawnRotation();
    // The eye is at the origin, so this only rotates. The snapping grid therefore stays fixed in
    // the world while the camera moves.
    const Mat4 lightAxes = Camera::ViewMatrix(Vec3(0.0f), lightRotation);
    Vec3 inLight = Vec3(lightAxes * Vec4(center, 1.0f));
    // With a radius of 64 m and a 2048 map, one texel covers 128 / 2048 = 0.0625 m.
    const float texel = 2.0f * radius / static_cast<float>(mapSize);
    // Only x and y are snapped; z runs along the light and has no texel grid.
    inLight.x = std::floor(inLight.x / texel) * texel;
    inLight.y = std::floor(inLight.y / texel) * texel;
    center = Vec3(glm::inverse(lightAxes) * Vec4(inLight, 1.0f));

    LightFrame frame;
    frame.radius = radius;
    frame.depth = 2.0f * radius + kCastersBehind;
    // With a radius of 64 m the eye sits 214 m towards the sun from the centre. The sphere then
    // spans depths 150 to 278 m, and 278 is exactly the far plane.
    frame.view = Camera::ViewMatrix(center - sunDirection * (radius + kCastersBehind), lightRotation);
    frame.viewProjection = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.0f, frame.depth) * frame.view;
    return frame;
}

// Tests the item's bounding sphere against the box in light space. Each limit is widened by the
// item's radius, so a caster that only pokes in is kept.
bool InsideLightFrame(const LightFrame& frame, const DrawItem& item) {
    const Vec3 p = Vec3(frame.view * Vec4(item.center, 1.0f));
    return !(std::abs(p.x) > frame.radius + item.radius || std::abs(p.y) > frame.radius + item.radius ||
             p.z + item.radius < 0.0f || p.z - item.radius > frame.depth);
}

}  // namespace

// Returns false before any texture is made if the shader does not build.
bool ShadowPass::Build() {
    const ShaderSource& source = ShaderSources::ShadowDepth();
    if (!program.Build(source.name, source.vertex, source.fragment)) return false;
    at = {.lightModelViewProjection = program.Locate("uLightModelViewProjection")};
    glGenTextures(1, &alwaysLit);
    glBindTexture(GL_TEXTURE_2D, alwaysLit);
    // All bits set reads as depth 1.0, so a less-or-equal comparison passes for every reference in
    // 0..1.
    const GLuint farthest = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &farthest);
    // The default minifying filter expects mipmaps; with this single level the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// Handles are zeroed after deletion, so a second call deletes nothing twice.
void ShadowPass::Release() {
    ReleaseTarget();
    if (alwaysLit != 0) glDeleteTextures(1, &alwaysLit);
    alwaysLit = 0;
    program.Release();
}

SunShadow ShadowPass::Draw(const FrameView& view, const SceneLights& lights, const std::vector<DrawItem>& items,
                           GpuMeshCache& meshes, RenderSystem::FrameStats& stats) {
    SunShadow shadow;
    shadow.distance = std::min(view.quality.shadowDistance, view.farClip);
    shadow.depth = alwaysLit;
    // EnsureTarget comes last so that no map is allocated while something else rules shadows out.
    // If it fails, the result stays off with the always-lit map.
    shadow.on = lights.sun != nullptr && lights.sun->shadows && view.env.shadows && GraphicsQuality::ShadowsEnabled() &&
                EnsureTarget(view.quality.shadowMapSize);
    if (!shadow.on) return shadow;

    const LightFrame frame = FitToView(view, *lights.sun, lights.sunDirection, shadow.distance, size);
    // Scales by 0.5 and shifts by 0.5, taking clip -1..1 to texture 0..1: -1 becomes 0, 0 becomes
    // 0.5 and 1 becomes 1.
    Mat4 toTexture(0.5f);
    toTexture[3] = Vec4(0.5f, 0.5f, 0.5f, 1.0f);
    shadow.matrix = toTexture * frame.viewProjection;
    shadow.depth = depth;

    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, size, size);
    // glClear obeys the depth mask, so writing must be on before the clear or the old map would
    // remain.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);  // thin and open props cast from both sides
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths slightly away from the sun, more on steep slopes, so that lit surfaces
    // do not shadow themselves.
    glPolygonOffset(2.0f, 4.0f);
    program.Use();
    for (const DrawItem& item : items) {
        if (!item.renderer->castShadows || !item.opaque || !InsideLightFrame(frame, item)) continue;
        const GpuMeshCache::GpuMesh& mesh = meshes.Upload(item.renderer->mesh);
        const Mat4 m = frame.viewProjection * item.model;
        glUniformMatrix4fv(at.lightModelViewProjection, 1, GL_FALSE, glm::value_ptr(m));
        GpuMeshCache::Draw(mesh);
        ++stats.shadowCasters;
        ++stats.drawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    // The shadow framebuffer and viewport are still set here and culling is off, so the next pass
    // has to set its own.
    return shadow;
}

// Reuses the map while the size matches, otherwise rebuilds it. Leaves framebuffer 0 bound after a
// rebuild.
bool ShadowPass::EnsureTarget(int mapSize) {
    if (fbo != 0 && mapSize == size) return true;
    ReleaseTarget();
    glGenTextures(1, &depth);
    glBindTexture(GL_TEXTURE_2D, depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, mapSize, mapSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling returns the result of a depth comparison rather than the depth itself.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    const GLenum none = GL_NONE;
    // There is no colour attachment, so colour drawing and reading are both turned off.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        Log::Error("render", "Shadow framebuffer is incomplete");
        ReleaseTarget();
        return false;
    }
    // Set only once the framebuffer is complete; after a failure it stays 0 and the next call
    // tries again.
    size = mapSize;
    return true;
}

void ShadowPass::ReleaseTarget() {
    if (fbo != 0) glDeleteFramebuffers(1, &fbo);
    if (depth != 0) glDeleteTextures(1, &depth);
    fbo = depth = 0;
    size = 0;
}

}  // namespace engine
