#pragma once
// Private to the renderer: soft, blended sprites without depth writes. Skid marks lie on the road as strips
// (pulled towards the eye so the road does not cover them); smoke puffs face the camera, far to near, lit by
// the ambient light and the sun; rain streaks hang round the eye and its drops sit just beyond the near plane.
// All are fogged like the meshes.

#include <cstdint>
#include <utility>
#include <vector>

#include <epoxy/gl.h>

#include "engine/core/Math.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/StreamBuffer.h"

namespace engine {

struct FrameView;
struct SceneLights;

class SpritePass {
public:
    bool Build();
    void Release();
    /// Every enabled SkidMarks' segments; uploaded again only when a set of marks changed.
    void DrawSkidMarks(const FrameView& view, RenderSystem::FrameStats& stats);
    /// Every enabled SmokeParticles' live puffs in view.
    void DrawSmoke(const FrameView& view, const SceneLights& lights, RenderSystem::FrameStats& stats);
    /// Every enabled RainStreaks' streaks round the eye and its drops on the lens.
    void DrawRain(const FrameView& view, const SceneLights& lights, RenderSystem::FrameStats& stats);

    struct Vertex {
        Vec3 position;
        Vec2 uv;  ///< -1..1 across a puff; 0 on marks
        Vec4 color;
    };

private:
    void Begin(const FrameView& view);
    static void End();

    ShaderProgram program;
    struct Locations {
        GLint viewProjection = -1;
        GLint cameraPosition = -1;
        GLint fogColor = -1;
        GLint fogDensity = -1;
    } at;
    StreamBuffer marks;
    StreamBuffer smoke;
    StreamBuffer rain;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> marksUploaded;  // (component address, version)
    std::vector<Vertex> scratch;
};

}  // namespace engine
