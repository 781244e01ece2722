#pragma once
// Private to the renderer: the scene's meshes, lit by the sun (with its shadow map), the ambient light and the
// nearest point and spot lights, and fogged. Opaque meshes go first, near to far, with depth writes; see-through ones
// (base colour alpha below 1) are kept and drawn later, far to near, over the skid marks. Each draw also
// is drawn with one of two forms of the lit shader: the plain one, or, while the camera's motion blur is on, one
// that also writes each pixel's motion on screen from the mesh's last frame's pose (DrawItem::previousModel) into
// the scene target's velocity attachment (SceneTarget::WriteVelocity). Frames without motion blur pay nothing.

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
struct ShaderSource;

class LitMeshPass {
public:
    bool Build();
    void Release();
    /// The opaque items in view; remembers the see-through ones in view for DrawSeeThrough. With `writeVelocity`
    /// it draws with the shader that also writes each pixel's motion (output 1), otherwise with the plain one.
    void DrawOpaque(const FrameView& view, const SceneLights& lights, const SunShadow& shadow,
                    const std::vector<DrawItem>& items, bool writeVelocity, GpuMeshCache& meshes,
                    RenderSystem::FrameStats& stats);
    /// The see-through items DrawOpaque kept, far to near, blended and without depth writes.
    void DrawSeeThrough(GpuMeshCache& meshes, RenderSystem::FrameStats& stats);

private:
    void SetFrameUniforms(const FrameView& view, const SceneLights& lights, const SunShadow& shadow);
    void Draw(const DrawItem& item, GpuMeshCache& meshes, RenderSystem::FrameStats& stats);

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
        GLint targetSize = -1;  // the velocity form's only
        // Per mesh
        GLint model = -1;
        GLint previousModelViewProjection = -1;  // the velocity form's only
        GLint normalMatrix = -1;
        GLint baseColor = -1;
        GLint emission = -1;
        GLint specular = -1;
        GLint shininess = -1;
        GLint unlit = -1;
        GLint receiveShadows = -1;
    };
    struct Variant {
        ShaderProgram program;
        Locations at;
    };
    static bool BuildVariant(Variant& variant, const ShaderSource& source, bool writesVelocity);

    Variant plain, withVelocity;
    Variant* current = nullptr;  // this frame's
    std::vector<const DrawItem*> opaque;      // this frame's in view, near to far; kept to reuse the storage
    std::vector<const DrawItem*> seeThrough;
    Mat4 previousViewProjection{1.0f};  // this frame's FrameView::previousViewProjection
};

}  // namespace engine
