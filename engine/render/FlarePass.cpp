/*
 * Draws all lens flares as additive quads in a single draw call. Build must succeed before Draw;
 * each Draw walks the enabled flares, AddFlare rejects those that cannot show and appends six
 * sprites for each of the others to the scratch list, which is then uploaded whole. Every vertex
 * also carries its flare's source position and distance, and the scene depth is bound as a texture
 * for the shader, because the depth test is off.
 */
#include "engine/render/FlarePass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "engine/core/SceneObject.h"
#include "engine/render/EnabledList.h"
#include "engine/render/LensFlare.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/ShaderSources.h"

namespace engine {
namespace {

constexpr GLint kSceneDepthUnit = 0;

// Stride and offsets follow Vertex by themselves, but the locations and component counts are kept
// by hand and must change together with Vertex and the shader inputs.
void FlareLayout() {
    using Vertex = FlarePass::Vertex;
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, corner)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, source)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, sprite)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, shape)));
}

/// Appends one flare's sprites; false when its source is off screen, behind the eye or outside the clip range.
bool AddFlare(const FrameView& v, const LensFlare& flare, std::vector<FlarePass::Vertex>& out) {
    const float brightness = std::max(flare.brightness, 0.0f);
    const float strength = brightness * std::max(flare.color.a, 0.0f);
    // Negated so that a NaN strength is rejected too.
    if (!(strength > 0.001f)) return false;
    Vec3 source;
    float distance;
    if (flare.directional) {
        // Placed relative to the eye, so moving the camera never shifts it on screen; half the far
        // clip keeps it inside the clip range.
        source = v.eye - glm::normalize(flare.Object().DrawnRotation() * kForward) * (v.farClip * 0.5f);
        distance = std::numeric_limits<float>::max();  // only open sky lets it through
    } else {
        source = flare.Object().DrawnPosition();
        // Measured along the view axis, not straight to the source, to be comparable with the clip
        // planes.
        distance = glm::dot(source - v.eye, v.eyeForward);
        if (distance <= v.nearClip || distance >= v.farClip) return false;
    }
    const Vec4 clip = v.viewProjection * Vec4(source, 1.0f);
    // Directional sources skipped the near test above; one behind the eye would otherwise be
    // mirrored onto the screen by the divide.
    if (clip.w <= 1e-6f) return false;
    const Vec2 ndc = Vec2(clip) / clip.w;
    // The margin lets a flare linger while its source is just outside the picture: 1.2 is a tenth
    // of the screen width past the edge.
    if (std::abs(ndc.x) > 1.2f || std::abs(ndc.y) > 1.2f) return false;
    float fogKeep = 1.0f;
    if (!flare.directional && v.env.fogDensity > 0.0f) {
        // Squared exponential fog over the straight distance: density 0.01 at 100 m keeps exp(-1),
        // about 37 percent.
        const float fd = v.env.fogDensity * glm::length(source - v.eye);
        fogKeep = std::exp(-fd * fd);
    }
    const Vec3 rgb = Rgb(flare.color) * (strength * fogKeep);
    // Half height in NDC, where the screen is 2 tall. Size 0.1 gives 0.2 at brightness 1 and at
    // most about 0.245, since growth stops at brightness 1.5.
    const float radius = std::max(flare.size, 0.0f) * 2.0f * std::sqrt(std::min(brightness, 1.5f));
    // Shared by all sprites of the flare, so a ghost elsewhere on screen still refers to the
    // source's own spot and depth.
    const Vec4 sourceData(ndc, distance, std::max(flare.occlusionMargin, 0.0f));
    const auto sprite = [&](Vec2 at, Vec2 half, Vec3 color, float shape) {
        using Vertex = FlarePass::Vertex;
        const Vec4 data(at, half);
        const Vec4 c(color, 1.0f);
        PushQuad(out, Vertex{{-1, -1}, sourceData, data, c, shape}, Vertex{{1, -1}, sourceData, data, c, shape},
                 Vertex{{1, 1}, sourceData, data, c, shape}, Vertex{{-1, 1}, sourceData, data, c, shape});
    };
    // Dividing the width by the aspect keeps the sprite round on a wide screen.
    sprite(ndc, Vec2(radius / v.aspect, radius), rgb, 0.0f);
    sprite(ndc, Vec2(radius * 3.0f / v.aspect, radius * 0.3f), rgb * 0.5f, 2.0f);
    // Ghosts on the line from the source through the screen centre: where along it, size, strength.
    constexpr std::array<std::array<float, 3>, 4> kGhosts = {
        {{-0.35f, 0.35f, 0.25f}, {-0.7f, 0.2f, 0.35f}, {-1.1f, 0.5f, 0.15f}, {0.4f, 0.15f, 0.3f}}};
    for (const auto& ghost : kGhosts) {
        const Vec3 tint = rgb * Vec3(0.8f + 0.2f * ghost[0], 0.9f, 1.0f - 0.2f * ghost[0]) * ghost[2];
        // A negative factor crosses the centre: a source at (0.5, 0.4) with -0.7 puts its ghost at
        // (-0.35, -0.28).
        sprite(ndc * ghost[0], Vec2(radius * ghost[1] / v.aspect, radius * ghost[1]), tint, 1.0f);
    }
    return true;
}

}  // namespace

bool FlarePass::Build() {
    const ShaderSource& source = ShaderSources::Flare();
    if (!program.Build(source.name, source.vertex, source.fragment)) return false;
    at = {
        .nearClip = program.Locate("uNear"),
        .farClip = program.Locate("uFar"),
        .texel = program.Locate("uTexel"),
    };
    program.Use();
    // The sampler's unit is stored in the program, so setting it once here, with the program in
    // use, serves every Draw.
    glUniform1i(program.Locate("uDepth"), kSceneDepthUnit);
    glUseProgram(0);
    buffer.Create(&FlareLayout);
    return true;
}

void FlarePass::Release() {
    buffer.Destroy();
    program.Release();
}

void FlarePass::Draw(const FrameView& view, GLuint sceneDepth, RenderSystem::FrameStats& stats) {
    scratch.clear();
    EnabledList<LensFlare>::ForEach([&](const LensFlare& flare) {
        if (AddFlare(view, flare, scratch)) ++stats.flares;
    });
    // Leaves before any GL state is touched.
    if (scratch.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    program.Use();
    glUniform1f(at.nearClip, view.nearClip);
    glUniform1f(at.farClip, view.farClip);
    glUniform2f(at.texel, 1.0f / static_cast<float>(view.width), 1.0f / static_cast<float>(view.height));
    glActiveTexture(GL_TEXTURE0 + kSceneDepthUnit);
    glBindTexture(GL_TEXTURE_2D, sceneDepth);
    glEnable(GL_BLEND);
    // Pure addition gives the same sum in any order, so the flares need no sorting.
    glBlendFunc(GL_ONE, GL_ONE);
    buffer.Upload(scratch.data(), scratch.size() * sizeof(Vertex), static_cast<GLsizei>(scratch.size()));
    glBindVertexArray(buffer.vao);
    glDrawArrays(GL_TRIANGLES, 0, buffer.count);
    ++stats.drawCalls;
    // Only blending and the texture binding are reset; depth test and culling stay off for
    // whatever draws next.
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace engine
