#pragma once
// Draws the loaded scenes into the window once per frame, after the GUI pass: the sky, the sun's shadows, every
// enabled MeshRenderer lit by the sun, the ambient light and the nearest point and spot lights, fog, skid
// marks, smoke, the camera's post-processing (Camera::effects: occlusion, reflections, motion blur, bloom,
// anti-aliasing) and lens flares, all from Camera::Main(). Objects are drawn at their drawn pose, so rigid bodies
// move smoothly between fixed steps (SceneObject::DrawnLocalToWorld). Then it raises OnDrawOverlay for the UI, writes a
// requested screenshot and swaps. The app makes one for its window and adds it to the runtime; headless runs
// have none.
//
// How to add a drawn object (content code, headless or not — meshes need no GL context):
//
//     auto crate = content::PropMeshes::Crate(1.2f);           // or MeshBuilder, CarBody, Wheel, Building ...
//     engine::SceneObject& object = scene.CreateObject("Crate");
//     object.SetLocalPosition({4.0f, 0.0f, 20.0f});
//     object.AddComponent<engine::MeshRenderer>(crate);       // material.baseColor tints the painted parts
//
// Share one mesh between many objects; build the road with
// `MeshBuilder().AddTriangleMesh(geometry.RoadMesh(), asphalt).Build()` and set `castShadows = false` on flat
// ground, road and kerbs (they have nothing to shade, and the shadow map is cheaper without them). Lamps: add a Light (Point or Spot,
// with range) and, for a glare, a LensFlare on the same object; the sun is a Directional Light whose object
// points along the sunlight. One RenderSettings per scene sets sky, ambient and fog; SmokeParticles and
// SkidMarks on any object take the tyre effects.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/RuntimeSystem.h"

namespace engine {

class Window;

/// The passes of a frame, in the order they are drawn, as FrameStats counts their fragments.
enum class FramePass { Shadow, Opaque, Sky, SkidMarks, SeeThrough, Smoke, Rain, Post, Flares, Overlay };
inline constexpr int kFramePassCount = 10;
/// "opaque", "sky", ...: the pass's name in figures.
const char* NameOf(FramePass pass);

/// How the renderer sets itself up; the defaults are what the game uses.
struct RenderOptions {
    /// Draws into the 8-bit sRGB scene target even where half-float targets are renderable, as a context
    /// without them would (SceneTarget.h says what differs).
    bool forceEightBitScene = false;
};

class RenderSystem : public RuntimeSystem {
public:
    /// Needs an open window; without one (or when the shaders do not build) it logs and draws nothing. Logs once
    /// which scene target it draws into.
    explicit RenderSystem(Runtime& runtime, Window& window, RenderOptions options = {});
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    /// The current runtime's render system, or nullptr.
    static RenderSystem* Current();
    bool Ready() const;
    /// Whether the scene is drawn into the half-float (HDR) target rather than the 8-bit fallback.
    bool HighDynamicRange() const;

    /// Draws one frame, raises OnDrawOverlay, takes a due screenshot and swaps (unless presenting is off).
    void Render() override;

    /// Raised each frame after the scene is drawn, with the window's framebuffer bound and the full viewport:
    /// the UI draws here.
    Event<> OnDrawOverlay;

    /// Writes frame number `frame` (1 is the first frame this system draws; a frame already drawn means the
    /// next one) as a PNG at `path`, overlay included. One request at a time; a new one replaces it.
    void RequestScreenshot(std::string path, std::int64_t frame);
    bool ScreenshotPending() const { return !screenshotPath.empty(); }
    /// Raised after a requested screenshot was attempted: the path and whether it was written.
    Event<const std::string&, bool> OnScreenshotWritten;

    /// Frames drawn so far.
    std::int64_t FramesDrawn() const { return framesDrawn; }
    /// Off: frames are drawn but not swapped, so Window::ReadPixels reads the last one (tests, benchmarks).
    void SetPresent(bool present) { presentFrames = present; }
    /// On: each frame counts the fragments every pass shades (FrameStats::fragments). Each frame then waits for
    /// the drawing to finish, so it is for measuring, not for play.
    void CountFragments(bool on);
    /// The driver's name for the renderer (GL_RENDERER), e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"; empty when
    /// nothing is drawn.
    const std::string& RendererName() const { return rendererName; }

    struct FrameStats {
        int drawCalls = 0;
        int triangles = 0;
        int culled = 0;         ///< mesh renderers outside the view
        int shadowCasters = 0;  ///< 0 when no shadow map was drawn
        int lights = 0;         ///< point and spot lights lit
        int smokeParticles = 0;
        int rainStreaks = 0;
        int skidSegments = 0;
        int flares = 0;
        int fullScreenPasses = 0;      ///< draws that cover a whole target: the sky and each post-processing pass
        std::size_t targetBytes = 0;   ///< memory of every render target the frame used: scene, shadow map, post
        bool fragmentsCounted = false;         ///< CountFragments was on
        bool fragmentsAreInvocations = false;  ///< shader invocations; else samples that passed the depth test
        std::array<std::uint64_t, kFramePassCount> fragments{};      ///< by FramePass: invocations, else samples
        std::array<std::uint64_t, kFramePassCount> samplesPassed{};  ///< by FramePass: written past the depth test
        std::uint64_t Fragments() const {
            std::uint64_t sum = 0;
            for (const std::uint64_t n : fragments) sum += n;
            return sum;
        }
        std::uint64_t FragmentsOf(FramePass pass) const { return fragments[static_cast<std::size_t>(pass)]; }
        std::uint64_t SamplesPassedOf(FramePass pass) const { return samplesPassed[static_cast<std::size_t>(pass)]; }
    };
    const FrameStats& LastFrame() const { return stats; }

private:
    struct Gpu;
    void DrawFrame(int width, int height);
    void TakeScreenshot();

    Window& window;
    std::unique_ptr<Gpu> gpu;
    std::int64_t framesDrawn = 0;
    std::string screenshotPath;
    std::int64_t screenshotFrame = 0;
    bool presentFrames = true;
    bool reportedGlError = false;
    std::string rendererName;
    FrameStats stats;
};

}  // namespace engine
