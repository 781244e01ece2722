#pragma once
// Private to the renderer: the sky, one triangle over the whole frame that shades each pixel's view direction
// from the scene's gradient and puts a glow where the sun stands. Drawn first, so scenery covers it.

#include <epoxy/gl.h>

#include "engine/render/RenderSystem.h"
#include "engine/render/ShaderProgram.h"

namespace engine {

struct FrameView;
struct SceneLights;

class SkyPass {
public:
    bool Build();
    void Release();
    void Draw(const FrameView& view, const SceneLights& lights, RenderSystem::FrameStats& stats);

private:
    ShaderProgram program;
    struct Locations {
        GLint inverseViewRotationProjection = -1;
        GLint skyTop = -1;
        GLint skyHorizon = -1;
        GLint skyGround = -1;
        GLint sunToward = -1;
        GLint sunColor = -1;
    } at;
    GLuint emptyVao = 0;  // the triangle's corners come from gl_VertexID
};

}  // namespace engine
