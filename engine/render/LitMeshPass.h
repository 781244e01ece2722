#pragma once
// Private to the renderer: the scene's meshes, lit by the sun (with its shadow map), the ambient light and the
// nearest point and spot lights, and fogged. Opaque meshes go first, near to far, with depth writes; see-through ones
// (base colour alpha below 1) are kept and drawn later, far to near, over the skid marks. Each draw also
// gives the shader its last frame's pose (DrawItem::previousModel), from which the opaque ones write their
// motion on screen while the scene target takes it (SceneTarget::WriteVelocity).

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
struct SunShadow;

class LitMeshPass {
public:
    bool Build();
    void Release();
    /// The opaque items in view; remembers the see-through ones in view for DrawSeeThrough.
    void DrawOpaque(const FrameView& view, const SceneLights& lights, const SunShadow& shadow,
                    const std::vector<DrawItem>& items, GpuMeshCache& meshes, RenderSystem::FrameStats& stats);
    /// The see-through items DrawOpaque kept, far to near, blended and without depth writes.
    void DrawSeeThrough(GpuMeshCache& meshes, RenderSystem::FrameStats& stats);

private:
    void SetFrameUniforms(const FrameView& view, const SceneLights& lights, const SunShadow& shadow);
    void Draw(const DrawItem& item, GpuMeshCache& meshes, RenderSystem::FrameStats& stats);

    ShaderProgram program;
    struct Locations {
        // Per frame
        GLint viewProjection = -1;
        GLint shadowMatrix = -1;
        GLint cameraPosition = -1;
        GLint sunDirection = -1;
        GLint sunColor = -1;
        GLint ambientSky = -1;
        GLint ambientGround = -1;
        GLint shadowsOn = -1;
        GLint shadowFadeStart = -1;
        GLint shadowFadeEnd = -1;
        GLint fogColor = -1;
        GLint fogDensity = -1;
        GLint lightCount = -1;
        GLint lightPosition = -1;   // arrays of ShaderSources::kMaxLights
        GLint lightColor = -1;
        GLint lightDirection = -1;
        GLint targetSize = -1;
        GLint velocityScale = -1;
        // Per mesh
        GLint model = -1;
        GLint previousModelViewProjection = -1;
        GLint normalMatrix = -1;
        GLint baseColor = -1;
        GLint emission = -1;
        GLint specular = -1;
        GLint shininess = -1;
        GLint unlit = -1;
        GLint receiveShadows = -1;
    } at;
    std::vector<const DrawItem*> opaque;      // this frame's in view, near to far; kept to reuse the storage
    std::vector<const DrawItem*> seeThrough;
    Mat4 previousViewProjection{1.0f};  // this frame's FrameView::previousViewProjection
};

}  // namespace engine
