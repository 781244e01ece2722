#pragma once
// Private to the renderer: the offscreen framebuffer the scene is drawn into, colour and depth at the window's
// size. Its depth is a texture so that lens flares, drawn after the colour went to the window, can read what
// covers their source.

#include <epoxy/gl.h>

namespace engine {

class SceneTarget {
public:
    /// (Re)creates the target at that size when needed; false (logged) when the driver refuses it.
    bool Ensure(int width, int height);
    void Release();
    /// Binds it with the full viewport and clears colour and depth.
    void BindAndClear();
    /// Copies the colour into the window's framebuffer and leaves that bound with the full viewport.
    void ResolveToWindow();
    GLuint DepthTexture() const { return depth; }

private:
    GLuint fbo = 0;
    GLuint color = 0;  // renderbuffer
    GLuint depth = 0;  // texture
    int width = 0;
    int height = 0;
};

}  // namespace engine
