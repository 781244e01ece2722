#include "engine/render/RenderSystem.h"

// Sections: the GPU side (the passes the renderer owns) | life, the frame and screenshots | DrawFrame.
//
// One frame, in order; each pass is a class of its own in this folder and owns its program and the uniform
// locations it looked up once when the program was linked:
//   gather       FrameView, SceneLights, DrawItem (RenderFrame.h): the eye, the lights and the meshes, read once;
//                MotionHistory: the last view and, with motion blur on, each mesh's last drawn pose
//   shadow       ShadowPass: the sun's depth map of the casters near the view
//   opaque       LitMeshPass: into the cleared offscreen SceneTarget, opaque meshes near to far, lit, shadowed
//                and fogged, with depth writes (and, with motion blur on, their motion on screen into the target's
//                velocity attachment)
//   sky          SkyPass: at the far plane, behind them, only where they left the depth clear
//   skid marks   SpritePass: strips on the road, blended
//   see-through  LitMeshPass: meshes with alpha below 1, far to near
//   smoke        SpritePass: camera-facing puffs, far to near
//   rain         SpritePass: streaks round the eye and drops on the lens
//   post         PostChain: the camera's switched-on effects (occlusion, reflections, motion blur, bloom) on
//                the HDR SceneTarget, the composite to the screen's gamma into the window, then FXAA
//   flares       FlarePass: added over the window, faded where the scene's depth covers their source
// then OnDrawOverlay (the UI), a due screenshot, the GL error check and the swap.

#include <epoxy/gl.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/FlarePass.h"
#include "engine/render/GpuMeshCache.h"
#include "engine/render/GraphicsQuality.h"
#include "engine/render/LitMeshPass.h"
#include "engine/render/MotionHistory.h"
#include "engine/render/PassCounters.h"
#include "engine/render/PostChain.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/SceneTarget.h"
#include "engine/render/ShadowPass.h"
#include "engine/render/SkyPass.h"
#include "engine/render/SpritePass.h"
#include "engine/render/Window.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "render";

}  // namespace

const char* NameOf(FramePass pass) {
    switch (pass) {
        case FramePass::Shadow: return "shadow";
        case FramePass::Opaque: return "opaque";
        case FramePass::Sky: return "sky";
        case FramePass::SkidMarks: return "skid marks";
        case FramePass::SeeThrough: return "see-through";
        case FramePass::Smoke: return "smoke";
        case FramePass::Rain: return "rain";
        case FramePass::Post: return "post";
        case FramePass::Flares: return "flares";
        case FramePass::Overlay: return "overlay";
    }
    return "";
}

// --- The GPU side --------------------------------------------------------------------------------------

struct RenderSystem::Gpu {
    GpuMeshCache meshes;
    SceneTarget target;
    ShadowPass shadow;
    SkyPass sky;
    LitMeshPass lit;
    SpritePass sprites;
    FlarePass flares;
    PostChain post;
    MotionHistory motion;
    PassCounters counters;
    std::vector<DrawItem> items;  // this frame's, kept to reuse the storage

    bool Build() {
        return shadow.Build() && sky.Build() && lit.Build() && sprites.Build() && flares.Build() && post.Build();
    }

    void Release() {
        meshes.Release();
        target.Release();
        shadow.Release();
        sky.Release();
        lit.Release();
        sprites.Release();
        flares.Release();
        post.Release();
        counters.Release();
        motion.Reset();
    }
};

// --- Life, the frame and screenshots -------------------------------------------------------------------

RenderSystem::RenderSystem(Runtime& runtime, Window& targetWindow, RenderOptions options)
    : RuntimeSystem(runtime), window(targetWindow) {
    assert(runtime.FindSystem<RenderSystem>() == this && "one render system per runtime");
    if (!window.IsOpen()) {
        Log::Warning(kTag, "No window is open: nothing will be drawn");
        return;
    }
    gpu = std::make_unique<Gpu>();
    if (!gpu->Build()) {
        Log::Error(kTag, "Renderer shaders failed to build: nothing will be drawn");
        gpu->Release();
        gpu.reset();
        return;
    }
    if (const GLubyte* name = glGetString(GL_RENDERER)) rendererName = reinterpret_cast<const char*>(name);
    if (!options.forceEightBitScene && SceneColorFormat::HalfFloatRenderable()) {
        Log::Info(kTag, "Scene target: RGBA16F half-float (HDR)");
    } else {
        gpu->target.UseFormat(SceneColorFormat::EightBit());
        Log::Info(kTag, std::string("Scene target: SRGB8_ALPHA8 ") +
                            (options.forceEightBitScene ? "(asked for)" : "(half-float targets are not renderable here)") +
                            ": colours clip at 1 before the post chain");
    }
}

RenderSystem::~RenderSystem() {
    // Without the window's context the GL names are already gone with it.
    if (gpu && window.IsOpen()) gpu->Release();
}

RenderSystem* RenderSystem::Current() {
    return Runtime::HasCurrent() ? Runtime::Current().FindSystem<RenderSystem>() : nullptr;
}

bool RenderSystem::Ready() const { return gpu != nullptr && window.IsOpen(); }

bool RenderSystem::HighDynamicRange() const { return gpu != nullptr && gpu->target.Format().highDynamicRange; }

void RenderSystem::CountFragments(bool on) {
    if (gpu) gpu->counters.Enable(on);
}

void RenderSystem::RequestScreenshot(std::string path, std::int64_t frame) {
    screenshotPath = std::move(path);
    screenshotFrame = std::max(frame, framesDrawn + 1);
}

void RenderSystem::Render() {
    if (!Ready()) return;
    ++framesDrawn;
    const Vec2 size = window.DrawableSize();
    const int width = static_cast<int>(size.x);
    const int height = static_cast<int>(size.y);
    window.AcknowledgeResize();
    stats = {};
    if (width > 0 && height > 0) DrawFrame(width, height);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, std::max(width, 0), std::max(height, 0));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glUseProgram(0);
    glBindVertexArray(0);
    gpu->counters.Begin(FramePass::Overlay);
    OnDrawOverlay.Raise();
    gpu->counters.Collect(stats);

    if (!screenshotPath.empty() && framesDrawn >= screenshotFrame) TakeScreenshot();
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR && !reportedGlError) {
        char text[64];
        std::snprintf(text, sizeof text, "OpenGL error 0x%04X in frame %lld", error, static_cast<long long>(framesDrawn));
        Log::Error(kTag, text);
        reportedGlError = true;
    }
    if (presentFrames) window.SwapBuffers();
    if (framesDrawn % 120 == 0) gpu->meshes.Sweep();
}

void RenderSystem::TakeScreenshot() {
    const std::string path = screenshotPath;
    screenshotPath.clear();
    const bool written = window.SavePng(path);
    if (written) Log::Info(kTag, "Screenshot written to " + path);
    OnScreenshotWritten.Raise(path, written);
}

// --- DrawFrame -----------------------------------------------------------------------------------------

void RenderSystem::DrawFrame(int width, int height) {
    Gpu& g = *gpu;
    const Camera* camera = Camera::Main();
    // The scene may be drawn smaller than the window; the post chain scales it up.
    const float scale = std::clamp(GraphicsQuality::ResolutionScale(), GraphicsQuality::kResolutionFloor, 1.0f);
    const int sceneWidth = std::max(static_cast<int>(static_cast<float>(width) * scale + 0.5f), 1);
    const int sceneHeight = std::max(static_cast<int>(static_cast<float>(height) * scale + 0.5f), 1);
    if (camera == nullptr || !g.target.Ensure(sceneWidth, sceneHeight)) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    FrameView view = FrameView::Of(*camera, sceneWidth, sceneHeight);
    const SceneLights lights = SceneLights::Gather(view);
    stats.lights = static_cast<int>(lights.locals.size());
    DrawItem::Gather(view, g.items);
    const bool motionBlur = camera->effects.motionBlur;
    g.motion.Begin(view, g.items, motionBlur, framesDrawn);
    view.previousViewProjection = g.motion.PreviousViewProjection();

    PassCounters& count = g.counters;
    count.Begin(FramePass::Shadow);
    const SunShadow shadow = g.shadow.Draw(view, lights, g.items, g.meshes, stats);  // before the frame is bound
    if (stats.shadowCasters > 0) stats.targetBytes += g.shadow.Bytes();
    stats.targetBytes += g.target.Bytes();
    g.target.BindAndClear();
    g.target.WriteVelocity(motionBlur);                                // read by the motion blur alone
    count.Begin(FramePass::Opaque);
    g.lit.DrawOpaque(view, lights, shadow, g.items, motionBlur, g.meshes, stats);  // road, scenery, cars
    g.target.WriteVelocity(false);
    count.Begin(FramePass::Sky);
    g.sky.Draw(view, lights, stats);                                   // where nothing opaque is, writes no depth
    count.Begin(FramePass::SkidMarks);
    g.sprites.DrawSkidMarks(view, stats);                              // on the road, under see-through meshes
    count.Begin(FramePass::SeeThrough);
    g.lit.DrawSeeThrough(g.meshes, stats);
    count.Begin(FramePass::Smoke);
    g.sprites.DrawSmoke(view, lights, stats);                          // it veils all of the scene
    count.Begin(FramePass::Rain);
    g.sprites.DrawRain(view, lights, stats);                           // last in the scene: nearer the eye than anything
    count.Begin(FramePass::Post);
    g.post.Run(view, g.target, g.motion, width, height, stats);       // ends with the window bound
    count.Begin(FramePass::Flares);
    if (camera->drawLensFlares) g.flares.Draw(view, g.target.DepthTexture(), stats);  // an option per camera
    count.End();
}

}  // namespace engine
