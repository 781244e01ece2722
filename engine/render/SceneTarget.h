#pragma once
// Private to the renderer: the offscreen framebuffer the scene is drawn into, at the window's size times the
// quality's resolution scale. Its colour is half-float linear light (HDR, read by the post chain); its depth is
// a texture so that the chain's occlusion, reflections and motion blur and the lens flares can read it. The
// colour's alpha holds each opaque surface's gloss for the reflections.

#include <epoxy/gl.h>

namespace engine {

class SceneTarget {
public:
    /// (Re)creates the target at that size when needed; false (logged) when the driver refuses it.
    bool Ensure(int width, int height);
    void Release();
    /// Binds it with the full viewport and clears colour and depth.
    void BindAndClear();
    GLuint ColorTexture() const { return color; }
    GLuint DepthTexture() const { return depth; }
    int Width() const { return width; }
    int Height() const { return height; }

private:
    GLuint fbo = 0;
    GLuint color = 0;  // texture, RGBA16F
    GLuint depth = 0;  // texture
    int width = 0;
    int height = 0;
};

}  // namespace engine
