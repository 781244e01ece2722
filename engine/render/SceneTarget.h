#pragma once
// Private to the renderer: the offscreen framebuffer the scene is drawn into, at the window's size times the
// quality's resolution scale. Its colour is linear light, read by the post chain; its depth is a texture so that
// the chain's occlusion, reflections and motion blur and the lens flares can read it. The colour's alpha holds
// each opaque surface's gloss for the reflections. A second attachment takes each opaque pixel's motion on the
// screen since the last frame while the camera's motion blur is on.
//
// The colour is half-float (HDR: a sun or a lamp may exceed 1) wherever half-float targets are renderable: on
// desktop GL 3.0+ always, on GLES 3 / WebGL 2 only with EXT_color_buffer_half_float or EXT_color_buffer_float.
// Elsewhere it is 8-bit sRGB-encoded (SRGB8_ALPHA8, renderable on every GLES 3), which keeps the darks as fine as
// the screen's own encoding but clips at 1 before the post chain: brighter-than-white glows no brighter than white,
// so bloom's threshold drops below 1 and its gain rises there (PostChain) and white paint in full sun glows with the
// lamps. The plain frame is the same up to rounding, since the composite clamps at 1 anyway.

#include <epoxy/gl.h>

#include <cstddef>

namespace engine {

/// The colour format of the scene target and of the post chain's intermediate pictures.
struct SceneColorFormat {
    GLenum internalFormat = GL_RGBA16F;
    GLenum format = GL_RGBA;
    GLenum type = GL_HALF_FLOAT;
    bool highDynamicRange = true;  ///< false: the 8-bit sRGB fallback, clipped at 1

    static SceneColorFormat HalfFloat() { return {}; }
    static SceneColorFormat EightBit() { return {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, false}; }
    /// Whether this context renders into half-float colour targets (needs a current context).
    static bool HalfFloatRenderable();
};

class SceneTarget {
public:
    /// Motion on screen is stored in 1/kVelocityScale pixels (RG16I: ±2047 px at 1/16 px).
    static constexpr float kVelocityScale = 16.0f;

    /// The colour format to draw with; set once at start-up, before the first Ensure.
    void UseFormat(const SceneColorFormat& chosen) { colorFormat = chosen; }
    const SceneColorFormat& Format() const { return colorFormat; }

    /// (Re)creates the target at that size when needed; false (logged) when the driver refuses it.
    bool Ensure(int width, int height);
    void Release();
    /// Binds it with the full viewport, clears colour and depth, and leaves only the colour being written.
    void BindAndClear();
    /// Whether the draws that follow also write their motion (attachment 1); the lit shader writes both.
    void WriteVelocity(bool on);
    /// The 8-bit fallback is sRGB: desktop GL encodes writes to it only while asked to. On (the scene and the
    /// chain's own pictures) until the chain draws into a non-sRGB target the composite writes gamma into.
    void EncodeWrites(bool on) const;
    GLuint ColorTexture() const { return color; }
    GLuint DepthTexture() const { return depth; }
    GLuint VelocityTexture() const { return velocity; }
    int Width() const { return width; }
    /// (bytes) of its colour, velocity and depth.
    std::size_t Bytes() const;
    int Height() const { return height; }

private:
    SceneColorFormat colorFormat;
    GLuint fbo = 0;
    GLuint color = 0;     // texture, colorFormat
    GLuint depth = 0;     // texture
    GLuint velocity = 0;  // texture, RG16I: (current - previous) window position in 1/kVelocityScale pixels
    int width = 0;
    int height = 0;
};

}  // namespace engine
