#pragma once
// Private to the renderer: lens flares, added over the finished frame in the window. Each flare is a glow, a
// streak and a few ghosts on the line through the screen centre; the shader reads the scene's depth round the
// source and fades the sprites out where scenery covers it.

#include <vector>

#include <epoxy/gl.h>

#include "engine/core/Math.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/StreamBuffer.h"

namespace engine {

struct FrameView;

class FlarePass {
public:
    bool Build();
    void Release();
    /// Every enabled LensFlare whose source is on screen; `sceneDepth` is the drawn frame's depth texture.
    void Draw(const FrameView& view, GLuint sceneDepth, RenderSystem::FrameStats& stats);

    struct Vertex {
        Vec2 corner;
        Vec4 source;  ///< ndc x, y, distance along the view (m), occlusion margin (m)
        Vec4 sprite;  ///< ndc centre x, y, half size x, y
        Vec4 color;
        float shape;  ///< 0 glow, 1 ghost, 2 streak
    };

private:
    ShaderProgram program;
    struct Locations {
        GLint nearClip = -1;
        GLint farClip = -1;
        GLint texel = -1;
    } at;
    StreamBuffer buffer;
    std::vector<Vertex> scratch;
};

}  // namespace engine
