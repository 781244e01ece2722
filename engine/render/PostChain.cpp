/*
 * Turns the drawn scene into the window's picture through a row of full-screen passes. Run is the
 * way in: the optional occlusion, reflection and bloom passes first fill small targets from the
 * scene's colour and depth, then one composite draw mixes them with the scene, and a last optional
 * pass smooths the edges. An occlusion or reflection pass that is off or could not get its target
 * yields texture 0, which Run turns into a switch the composite reads. Build must have succeeded
 * before Run; the targets are made on first use and remade when the scene's size or format
 * changes.
 */
#include "engine/render/PostChain.h"

// Sections: targets | Build and Release | the passes | Run.

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/MotionHistory.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/SceneTarget.h"
#include "engine/render/ShaderSources.h"

namespace engine {
namespace {

// Texture units: what each program reads sits on a fixed unit, set once when it is linked.
constexpr GLint kUnitImage = 0;  // the scene, or the picture being filtered
// The composite has a sampler on each of the seven units in one draw, so no two of them may share
// a number.
constexpr GLint kUnitDepth = 1;
constexpr GLint kUnitBloomNear = 2;
constexpr GLint kUnitBloomFar = 3;
constexpr GLint kUnitOcclusion = 4;
constexpr GLint kUnitReflection = 5;
constexpr GLint kUnitVelocity = 6;

constexpr float kBloomThreshold = 1.2f;   // linear light: above sunlit white paint; the sun disc is 3, lamp glass 1.5+
// The 8-bit scene clips at 1, where the sun and lamps are plain white: a lower threshold and more gain make them
// glow at all (and sunlit white paint with them).
constexpr float kBloomThresholdClipped = 0.8f;
constexpr float kBloomStrengthClipped = 1.5f;
constexpr float kBloomStrength = 0.5f;
constexpr float kOcclusionRadius = 0.6f;  // (m)
constexpr float kOcclusionIntensity = 0.35f;
// (s) the shutter stays open: half a frame at 60 frames a second. A slower frame smears no longer, since the
// motion blur follows the speed on screen, not the jump from one frame to the next.
constexpr float kExposure = 1.0f / 120.0f;
constexpr float kMaxBlur = 0.04f;         // (of the screen) longest smear, so a camera cut does not wipe the frame
constexpr float kReflectionStrength = 0.85f;
constexpr float kReflectionReach = 40.0f;  // (m) of ray marched

// Leaves `unit` active, so a plain glBindTexture that follows lands on that unit.
void BindTexture(GLint unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

bool BuildProgram(ShaderProgram& program, const ShaderSource& source) {
    return program.Build(source.name, source.vertex, source.fragment);
}

// glUniform1i writes to the program in use, hence Use first. A sampler's unit is part of the
// program's state, so it holds for later draws without being set again.
void SetUnit(const ShaderProgram& program, const char* name, GLint unit) {
    program.Use();
    glUniform1i(program.Locate(name), unit);
}

}  // namespace

// --- Targets -----------------------------------------------------------------------------------------------

bool PostChain::Target::Ensure(int w, int h, const SceneColorFormat& format) {
    return Ensure(w, h, format.internalFormat, format.format, format.type);
}

// Keeps the target as it is when size and internal format match, else frees it and makes a new
// one. The new texture is bound on whichever unit is active and framebuffer 0 is bound at the end,
// so callers ensure their targets before they bind a target or its inputs.
bool PostChain::Target::Ensure(int w, int h, GLenum internal, GLenum format, GLenum type) {
    // Half of a scene one pixel wide is 0, and a texture of no size cannot be drawn into. The
    // clamp comes before the comparison, or such a target would be remade at each call.
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (fbo != 0 && w == width && h == height && internal == internalFormat) return true;
    Release();
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, format, type, nullptr);
    // The default minifying filter wants mipmaps; this texture has only level 0 and would count as
    // incomplete without this line.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Filter taps beyond the border repeat the edge pixel; the default wrap would bring in the
    // opposite side of the screen.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        Log::Error("render", "A post-processing target is incomplete");
        // Back to all zeros, so the next Ensure tries again and no caller sees a half-made target.
        Release();
        return false;
    }
    width = w;
    height = h;
    internalFormat = internal;
    return true;
}

// The zeroed names and sizes make a second call harmless, make Bytes return 0 and force the next
// Ensure to create the target anew.
void PostChain::Target::Release() {
    if (fbo != 0) glDeleteFramebuffers(1, &fbo);
    if (texture != 0) glDeleteTextures(1, &texture);
    fbo = texture = 0;
    width = height = 0;
    internalFormat = 0;
}

// Bytes per pixel by format: 1 for GL_R8, 8 for four half floats, otherwise 4 for the 8-bit colour
// formats. A 960x540 half-float target comes to 4,147,200 bytes.
std::size_t PostChain::Target::Bytes() const {
    std::size_t texel = 4;
    if (internalFormat == GL_R8) texel = 1;
    else if (internalFormat == GL_RGBA16F) texel = 8;
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * texel;
}

// The viewport goes with the framebuffer because the targets differ in size; a viewport left from
// a larger one would cut the picture off.
void PostChain::Target::Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
}

// --- Build and Release -------------------------------------------------------------------------------------

bool PostChain::Build() {
    // The chain stops at the first program that fails, and Build then returns before any location
    // is looked up or the vertex array is made.
    if (!BuildProgram(composite, ShaderSources::Composite()) || !BuildProgram(bright, ShaderSources::BrightPass()) ||
        !BuildProgram(blur, ShaderSources::Blur()) || !BuildProgram(occlusion, ShaderSources::Occlusion()) ||
        !BuildProgram(reflections, ShaderSources::Reflections()) || !BuildProgram(fxaa, ShaderSources::Fxaa()))
        return false;
    // These lists fill the structs by position, in the order the header declares the fields. All
    // are GLint, so a swapped pair still compiles and sends values to the wrong uniform.
    compositeAt = {composite.Locate("uBloomOn"),          composite.Locate("uBloomStrength"),
                   composite.Locate("uOcclusionOn"),      composite.Locate("uReflectionOn"),
                   composite.Locate("uMotionOn"),         composite.Locate("uCurrentToPrevious"),
                   composite.Locate("uViewMoved"),        composite.Locate("uTargetSize"),
                   composite.Locate("uVelocityScale"),    composite.Locate("uShutter"),
                   composite.Locate("uMaxLength"),        composite.Locate("uSamples")};
    SetUnit(composite, "uReflection", kUnitReflection);
    SetUnit(composite, "uScene", kUnitImage);
    SetUnit(composite, "uBloomNear", kUnitBloomNear);
    SetUnit(composite, "uBloomFar", kUnitBloomFar);
    SetUnit(composite, "uOcclusion", kUnitOcclusion);
    SetUnit(composite, "uDepth", kUnitDepth);
    SetUnit(composite, "uVelocity", kUnitVelocity);
    brightAt = {bright.Locate("uSourceTexel"), bright.Locate("uThreshold")};
    SetUnit(bright, "uSource", kUnitImage);
    blurAt = {blur.Locate("uStep")};
    SetUnit(blur, "uSource", kUnitImage);
    occlusionAt = {occlusion.Locate("uNdcToView"),       occlusion.Locate("uNear"),  occlusion.Locate("uFar"),
                   occlusion.Locate("uProjectionScale"), occlusion.Locate("uAspect"), occlusion.Locate("uRadius"),
                   occlusion.Locate("uIntensity"),       occlusion.Locate("uSamples")};
    SetUnit(occlusion, "uDepth", kUnitDepth);
    reflectionsAt = {reflections.Locate("uInverseViewProjection"), reflections.Locate("uViewProjection"),
                     reflections.Locate("uEye"),                   reflections.Locate("uStrength"),
                     reflections.Locate("uMaxDistance"),           reflections.Locate("uSteps"),
                     reflections.Locate("uRefine"),                reflections.Locate("uNear"),
                     reflections.Locate("uFar")};
    SetUnit(reflections, "uScene", kUnitImage);
    SetUnit(reflections, "uDepth", kUnitDepth);
    fxaaAt = {fxaa.Locate("uTexel")};
    SetUnit(fxaa, "uImage", kUnitImage);
    glUseProgram(0);
    // The passes have no vertex data, but a core profile refuses to draw without a vertex array
    // bound, so an empty one stands in.
    glGenVertexArrays(1, &emptyVao);
    return true;
}

void PostChain::Release() {
    for (Target* target : {&reflection, &occlusionImage, &quarter, &eighth, &finished}) target->Release();
    if (emptyVao != 0) glDeleteVertexArrays(1, &emptyVao);
    emptyVao = 0;
    for (ShaderProgram* program : {&composite, &bright, &blur, &occlusion, &reflections, &fxaa}) program->Release();
}

// --- The passes --------------------------------------------------------------------------------------------

void PostChain::Draw(RenderSystem::FrameStats& stats) const {
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    ++stats.fullScreenPasses;
}

// Returns the half-size occlusion picture, or 0 when its target could not be made, which Run
// passes on as "occlusion off".
GLuint PostChain::Occlusion(const FrameView& view, const SceneTarget& scene, RenderSystem::FrameStats& stats) {
    if (!occlusionImage.Ensure(scene.Width() / 2, scene.Height() / 2, GL_R8, GL_RED, GL_UNSIGNED_BYTE)) return 0;
    occlusion.Use();
    occlusionImage.Bind();
    BindTexture(kUnitDepth, scene.DepthTexture());
    // Undoes the projection's scale: a pixel's NDC x and y times these, times its distance, give
    // its place in view space.
    glUniform2f(occlusionAt.ndcToView, 1.0f / view.projection[0][0], 1.0f / view.projection[1][1]);
    glUniform1f(occlusionAt.nearClip, view.nearClip);
    glUniform1f(occlusionAt.farClip, view.farClip);
    // NDC height runs over 2 units, hence the half: a length r at distance z covers r * scale / z
    // of the screen's height. With a 90 degree vertical view the scale is 0.5, so 0.6 m seen at 3
    // m covers a tenth.
    glUniform1f(occlusionAt.projectionScale, view.projection[1][1] * 0.5f);
    glUniform1f(occlusionAt.aspect, view.aspect);
    glUniform1f(occlusionAt.radius, kOcclusionRadius);
    glUniform1f(occlusionAt.intensity, kOcclusionIntensity);
    glUniform1i(occlusionAt.samples, view.quality.occlusionSamples);
    Draw(stats);
    stats.targetBytes += occlusionImage.Bytes();
    return occlusionImage.texture;
}

// Reads the scene's own colour, before occlusion and bloom are mixed in. Like Occlusion it returns
// 0 when there is no target.
GLuint PostChain::Reflections(const FrameView& view, const SceneTarget& scene, RenderSystem::FrameStats& stats) {
    if (!reflection.Ensure(scene.Width() / 2, scene.Height() / 2, scene.Format())) return 0;
    const bool fine = view.camera->effects.highQualityReflections;
    reflections.Use();
    reflection.Bind();
    BindTexture(kUnitImage, scene.ColorTexture());
    BindTexture(kUnitDepth, scene.DepthTexture());
    // Takes a pixel's screen position and depth back to the world, where the ray starts; the
    // forward matrix then puts points along the ray back on the screen.
    const Mat4 inverse = glm::inverse(view.viewProjection);
    glUniformMatrix4fv(reflectionsAt.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inverse));
    glUniformMatrix4fv(reflectionsAt.viewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    glUniform3fv(reflectionsAt.eye, 1, glm::value_ptr(view.eye));
    glUniform1f(reflectionsAt.strength, kReflectionStrength);
    glUniform1f(reflectionsAt.maxDistance, kReflectionReach);
    // The cap holds the fine march in bounds: 32 steps become 64, but 64 become 96, not 128.
    glUniform1i(reflectionsAt.steps, std::min(view.quality.reflectionSteps * (fine ? 2 : 1), 96));
    glUniform1i(reflectionsAt.refine, fine ? 6 : 2);
    glUniform1f(reflectionsAt.nearClip, view.nearClip);
    glUniform1f(reflectionsAt.farClip, view.farClip);
    Draw(stats);
    stats.targetBytes += reflection.Bytes();
    return reflection.texture;
}

// Fills two pictures, the second from the first, so the order of the draws matters. A 1920x1080
// scene gives 480x270 and 240x135.
void PostChain::Bloom(const SceneTarget& scene, RenderSystem::FrameStats& stats) {
    const int width = scene.Width();
    const int height = scene.Height();
    const SceneColorFormat& format = scene.Format();
    const int qw = std::max(width / 4, 1), qh = std::max(height / 4, 1);
    const int ew = std::max(width / 8, 1), eh = std::max(height / 8, 1);
    // Both targets are ensured before anything is bound, since making one changes the framebuffer
    // and texture bindings.
    if (!quarter.Ensure(qw, qh, format) || !eighth.Ensure(ew, eh, format)) return;
    // Four bilinear taps a texel either side of the quarter pixel's centre average the 4x4 scene pixels under it.
    bright.Use();
    quarter.Bind();
    BindTexture(kUnitImage, scene.ColorTexture());
    glUniform2f(brightAt.sourceTexel, 1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    glUniform1f(brightAt.threshold, format.highDynamicRange ? kBloomThreshold : kBloomThresholdClipped);
    Draw(stats);
    blur.Use();
    eighth.Bind();
    BindTexture(kUnitImage, quarter.texture);
    // One texel of the quarter picture, the one being read, not of the eighth being written.
    glUniform2f(blurAt.step, 1.0f / static_cast<float>(qw), 1.0f / static_cast<float>(qh));
    Draw(stats);
    stats.targetBytes += quarter.Bytes() + eighth.Bytes();
}

// Sets uniforms of the program in use, so Run calls it after composite.Use(). When off, only the
// switch is sent and the other motion uniforms keep their old values.
void PostChain::SetMotion(const FrameView& view, const SceneTarget& scene, bool on) {
    glUniform1i(compositeAt.motionOn, on ? 1 : 0);
    if (!on) return;
    BindTexture(kUnitDepth, scene.DepthTexture());
    BindTexture(kUnitVelocity, scene.VelocityTexture());
    // Read from right to left: from this frame's clip space to the world, then into the last
    // frame's clip space. It accounts for the camera's motion alone; things that move themselves
    // are in the velocity texture.
    const Mat4 currentToPrevious = view.previousViewProjection * glm::inverse(view.viewProjection);
    glUniformMatrix4fv(compositeAt.currentToPrevious, 1, GL_FALSE, glm::value_ptr(currentToPrevious));
    glUniform1i(compositeAt.viewMoved, view.previousViewProjection != view.viewProjection ? 1 : 0);
    glUniform2f(compositeAt.targetSize, static_cast<float>(scene.Width()), static_cast<float>(scene.Height()));
    glUniform1f(compositeAt.velocityScale, SceneTarget::kVelocityScale);
    // The share of the frame's motion that is smeared: 0.5 at 1/60 s, 0.25 at 1/30 s. At 1/240 s
    // it would be 2 and is held at 1, the whole motion. The floor keeps a zero frame time from
    // dividing.
    glUniform1f(compositeAt.shutter, std::min(kExposure / std::max(view.frameSeconds, 1e-4f), 1.0f));
    glUniform1f(compositeAt.maxLength, kMaxBlur);
    glUniform1i(compositeAt.samples, std::clamp(view.quality.motionBlurSamples, 2, 32));
}

// --- Run -----------------------------------------------------------------------------------------------------

void PostChain::Run(const FrameView& view, const SceneTarget& scene, const MotionHistory& motion, int windowWidth,
                    int windowHeight, RenderSystem::FrameStats& stats) {
    const CameraEffects& effects = view.camera->effects;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);

    const GLuint ao =
        effects.ambientOcclusion && view.quality.occlusionSamples > 0 ? Occlusion(view, scene, stats) : 0;
    // Either switch turns reflections on; the high-quality one also makes Reflections march finer.
    const bool reflect = effects.screenSpaceReflections || effects.highQualityReflections;
    const GLuint mirrored = reflect && view.quality.reflectionSteps > 0 ? Reflections(view, scene, stats) : 0;
    if (effects.bloom) Bloom(scene, stats);

    scene.EncodeWrites(false);  // the composite writes the screen's gamma itself
    // If the target cannot be made, the composite goes straight to the window and the frame is
    // shown without antialiasing.
    const bool antialias =
        effects.antiAliasing && finished.Ensure(scene.Width(), scene.Height(), GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    if (antialias) {
        finished.Bind();
        stats.targetBytes += finished.Bytes();
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The window's size, not the scene's: a scene drawn smaller is stretched to fit by this
        // draw.
        glViewport(0, 0, windowWidth, windowHeight);
    }
    composite.Use();
    BindTexture(kUnitImage, scene.ColorTexture());
    BindTexture(kUnitBloomNear, quarter.texture);
    BindTexture(kUnitBloomFar, eighth.texture);
    BindTexture(kUnitOcclusion, ao);
    BindTexture(kUnitReflection, mirrored);
    // The quarter texture stays allocated after bloom is switched off, so its existence alone
    // would keep showing an old glow.
    glUniform1i(compositeAt.bloomOn, effects.bloom && quarter.texture != 0 ? 1 : 0);
    glUniform1f(compositeAt.bloomStrength, scene.Format().highDynamicRange ? kBloomStrength : kBloomStrengthClipped);
    glUniform1i(compositeAt.occlusionOn, ao != 0 ? 1 : 0);
    glUniform1i(compositeAt.reflectionOn, mirrored != 0 ? 1 : 0);
    // Nothing that moved leaves nothing to smear (and far pixels would only show the matrices' rounding).
    SetMotion(view, scene, effects.motionBlur && motion.Moved());
    Draw(stats);

    if (antialias) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, windowWidth, windowHeight);
        fxaa.Use();
        BindTexture(kUnitImage, finished.texture);
        glUniform2f(fxaaAt.texel, 1.0f / static_cast<float>(finished.width), 1.0f / static_cast<float>(finished.height));
        Draw(stats);
    }

    // Unbinds the pictures so none stays bound as an input when it is next drawn into. Image comes
    // last, which leaves unit 0 active.
    for (GLint unit : {kUnitVelocity, kUnitReflection, kUnitOcclusion, kUnitBloomFar, kUnitBloomNear, kUnitDepth, kUnitImage})
        BindTexture(unit, 0);
    glBindVertexArray(0);
    // glClear obeys the depth mask, so without this the next depth clear would do nothing. Depth
    // test, culling and blending stay off on return.
    glDepthMask(GL_TRUE);
}

}  // namespace engine
