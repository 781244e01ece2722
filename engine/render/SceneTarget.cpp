/*
 * Builds, clears and frees one framebuffer with colour, velocity and depth textures of equal size.
 * Ensure comes first each frame and rebuilds only when the size changes; BindAndClear then readies
 * it for drawing, and WriteVelocity switches the second attachment on and off between passes. The
 * colour format is shared state: it decides the texture's layout, the byte count and whether sRGB
 * encoding is toggled.
 */
#include "engine/render/SceneTarget.h"

#include "engine/core/Log.h"

namespace engine {
namespace {

// Acts on the texture currently bound. GL's default minifying filter expects mipmaps, and these
// textures have only level 0, so without this they would be incomplete to sample.
void SetSampling(GLenum filter) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

bool SceneColorFormat::HalfFloatRenderable() {
    // epoxy gives the version as major times ten plus minor, so 30 is GL 3.0.
    if (epoxy_is_desktop_gl()) return epoxy_gl_version() >= 30;
    return epoxy_has_gl_extension("GL_EXT_color_buffer_half_float") || epoxy_has_gl_extension("GL_EXT_color_buffer_float");
}

// Leaves framebuffer 0 bound after a rebuild, but touches no binding when the size already
// matches.
bool SceneTarget::Ensure(int newWidth, int newHeight) {
    if (fbo != 0 && newWidth == width && newHeight == height) return true;
    Release();
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(colorFormat.internalFormat), newWidth, newHeight, 0,
                 colorFormat.format, colorFormat.type, nullptr);
    SetSampling(GL_LINEAR);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glGenTextures(1, &velocity);
    glBindTexture(GL_TEXTURE_2D, velocity);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG16I, newWidth, newHeight, 0, GL_RG_INTEGER, GL_SHORT, nullptr);
    SetSampling(GL_NEAREST);  // integer textures are read with texelFetch only
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, velocity, 0);
    glGenTextures(1, &depth);
    glBindTexture(GL_TEXTURE_2D, depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, newWidth, newHeight, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    SetSampling(GL_NEAREST);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    WriteVelocity(false);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        Release();
        if (colorFormat.highDynamicRange) {
            Log::Warning("render", "The half-float scene target is incomplete: drawing into 8-bit sRGB instead");
            colorFormat = SceneColorFormat::EightBit();
            // Recurses at most once, as the 8-bit format has highDynamicRange false; the fallback
            // then holds for later sizes too.
            return Ensure(newWidth, newHeight);
        }
        Log::Error("render", "Scene framebuffer is incomplete");
        return false;
    }
    // Recorded only on success: after a failure fbo is 0, so the next call tries again.
    width = newWidth;
    height = newHeight;
    return true;
}

// At 1920 x 1080 this gives 33,177,600 bytes in half-float (16 per pixel) and 24,883,200 in 8-bit
// (12 per pixel).
std::size_t SceneTarget::Bytes() const {
    const std::size_t colorBytes = colorFormat.highDynamicRange ? 8 : 4;  // RGBA16F or SRGB8_ALPHA8
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * (colorBytes + 4 + 4);  // + RG16I, depth
}

void SceneTarget::Release() {
    if (fbo != 0) glDeleteFramebuffers(1, &fbo);
    if (color != 0) glDeleteTextures(1, &color);
    if (velocity != 0) glDeleteTextures(1, &velocity);
    if (depth != 0) glDeleteTextures(1, &depth);
    // Zeroed names make a second Release harmless and force the next Ensure to rebuild.
    fbo = color = velocity = depth = 0;
    width = height = 0;
}

void SceneTarget::BindAndClear() {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
    WriteVelocity(false);  // a clear of an integer attachment through glClear is undefined
    EncodeWrites(true);
    // glClear obeys the depth mask, so a pass that left it off would keep the old depth.
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);  // alpha is gloss: none where nothing is drawn
    glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
    // The velocity needs no clear: the motion blur reads it only where an opaque mesh left its depth.
}

// Draw buffers belong to the bound framebuffer, so this target must be bound first. GL_NONE
// discards the shader's second output.
void SceneTarget::WriteVelocity(bool on) {
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, on ? GLenum{GL_COLOR_ATTACHMENT1} : GLenum{GL_NONE}};
    glDrawBuffers(2, buffers);
}

void SceneTarget::EncodeWrites(bool on) const {
    // GLES always encodes into sRGB attachments and has no switch for it.
    if (colorFormat.highDynamicRange || !epoxy_is_desktop_gl()) return;
    if (on)
        glEnable(GL_FRAMEBUFFER_SRGB);
    else
        glDisable(GL_FRAMEBUFFER_SRGB);
}

}  // namespace engine
