#pragma once
// Private to the renderer: the post-processing chain between the HDR scene target and the window. Each pass
// runs only when the camera's CameraEffects switch is on; with all off the chain is the composite alone (clamp
// and gamma), which is the plain scene. Order and cost, at the quality level's budget (GraphicsQuality.h); every
// pass is one full-screen triangle over its target:
//
//   occlusion     half resolution, N samples from depth (blurred as the composite reads it); skipped at the
//                 levels that give it no samples
//   reflections   half resolution, a march of N steps (fine: twice the steps and a refined hit) on upward
//                 faces, blended in the composite by Fresnel times the surface's gloss (a wet road mirrors);
//                 skipped at the levels that give it no steps
//   bloom         bright pass straight to a quarter (threshold 1.2 with a soft knee), then to an eighth through
//                 a tent blur; the composite adds both, blurred as it reads them
//   composite     the scene, smeared along each pixel's motion when motion blur is on (up to N taps, by the
//                 motion's speed on screen), mixed with its reflection, × occlusion, + bloom, clamped and
//                 gamma-encoded: to the window or, with AA, to an 8-bit target of the scene's size
//   antialiasing  FXAA from that target to the window
//
// So the fresh save's set (occlusion, motion blur, bloom, AA) is five passes, six with the sky. The scene target
// may be smaller than the window (the quality's resolution scale): the last pass (the composite, or FXAA) scales
// it up with bilinear filtering, so everything before it runs at the smaller size. The HDR pictures take the
// scene target's colour format (SceneTarget.h: half-float, or the 8-bit sRGB fallback that clips at 1, where
// bloom's threshold is lowered and its gain raised).

#include <epoxy/gl.h>

#include <cstddef>

#include "engine/core/Math.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ShaderProgram.h"

namespace engine {

struct FrameView;
class MotionHistory;
class SceneTarget;
struct SceneColorFormat;

class PostChain {
public:
    bool Build();
    void Release();
    /// (bytes) of the chain's pictures in use.
    std::size_t Bytes() const;
    /// Runs the camera's passes on the drawn scene and leaves the window's framebuffer bound with its full
    /// viewport (windowWidth x windowHeight pixels). The motion blur runs only when `motion` saw something move.
    void Run(const FrameView& view, const SceneTarget& scene, const MotionHistory& motion, int windowWidth,
             int windowHeight, RenderSystem::FrameStats& stats);

private:
    /// One colour texture with its framebuffer.
    struct Target {
        GLuint fbo = 0;
        GLuint texture = 0;
        int width = 0;
        int height = 0;
        GLenum internalFormat = 0;
        bool Ensure(int w, int h, GLenum internal, GLenum format, GLenum type);
        bool Ensure(int w, int h, const SceneColorFormat& format);
        void Release();
        void Bind() const;
        std::size_t Bytes() const;
    };

    void Draw(RenderSystem::FrameStats& stats) const;
    GLuint Occlusion(const FrameView& view, const SceneTarget& scene, RenderSystem::FrameStats& stats);
    GLuint Reflections(const FrameView& view, const SceneTarget& scene, RenderSystem::FrameStats& stats);
    void Bloom(const SceneTarget& scene, RenderSystem::FrameStats& stats);
    void SetMotion(const FrameView& view, const SceneTarget& scene, bool on);

    ShaderProgram composite, bright, blur, occlusion, reflections, fxaa;
    struct {
        GLint bloomOn = -1, bloomStrength = -1, occlusionOn = -1, reflectionOn = -1, motionOn = -1, currentToPrevious = -1,
              viewMoved = -1, targetSize = -1, velocityScale = -1, shutter = -1, maxLength = -1, samples = -1;
    } compositeAt;
    struct {
        GLint sourceTexel = -1, threshold = -1;
    } brightAt;
    struct {
        GLint step = -1;
    } blurAt;
    struct {
        GLint ndcToView = -1, nearClip = -1, farClip = -1, projectionScale = -1, aspect = -1, radius = -1, intensity = -1,
              samples = -1;
    } occlusionAt;
    struct {
        GLint inverseViewProjection = -1, viewProjection = -1, eye = -1, strength = -1, maxDistance = -1, steps = -1,
              refine = -1, nearClip = -1, farClip = -1;
    } reflectionsAt;
    struct {
        GLint texel = -1;
    } fxaaAt;

    Target reflection;      // half resolution: what the road mirrors and how much
    Target occlusionImage;  // half resolution
    Target quarter, eighth;  // bloom
    Target finished;        // the composite's 8-bit picture at the scene's size, for FXAA
    GLuint emptyVao = 0;
};

}  // namespace engine
