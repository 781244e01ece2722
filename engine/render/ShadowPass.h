#pragma once
// Private to the renderer: the sun's shadow map. Draws the depth of every opaque shadow caster near the view
// as the sun sees it, for the lit meshes to compare against; with shadows off it hands out a 1x1 map that
// always compares as lit, so the lit shader needs no second variant.

#include <vector>

#include <epoxy/gl.h>

#include "engine/core/Math.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ShaderProgram.h"

namespace engine {

class GpuMeshCache;
struct DrawItem;
struct FrameView;
struct SceneLights;

/// What the lit pass needs from the shadow pass.
struct SunShadow {
    bool on = false;
    Mat4 matrix{1.0f};    ///< world to shadow-map texture coordinates and depth, 0..1
    float distance = 0.0f;  ///< (m) from the camera, where shadows have faded out
    GLuint depth = 0;     ///< the map to bind: the drawn one, or the always-lit one while off
};

class ShadowPass {
public:
    bool Build();
    void Release();
    /// Draws the map when the sun, the scene, the quality and the global switch all allow shadows.
    SunShadow Draw(const FrameView& view, const SceneLights& lights, const std::vector<DrawItem>& items,
                   GpuMeshCache& meshes, RenderSystem::FrameStats& stats);
    /// (bytes) of the drawn map (24-bit depth, kept in 4 bytes a texel).
    std::size_t Bytes() const { return static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4; }

private:
    bool EnsureTarget(int size);
    void ReleaseTarget();

    ShaderProgram program;
    struct Locations {
        GLint lightModelViewProjection = -1;
    } at;
    GLuint fbo = 0;
    GLuint depth = 0;
    int size = 0;           // (texels) along each side of the drawn map
    GLuint alwaysLit = 0;   // 1x1 depth texture at the far plane
};

}  // namespace engine
