#pragma once
// Fits the picture to the machine, for a windowed game: at start it picks the quality level from the renderer's
// identity (a software renderer starts at the lightest level, any other at "Medium") and then from the frame
// time of the first seconds, one level down when frames run long or, on hardware, one up when they are short;
// a level the player chose stays. From then on it holds the display's frame rate by the scale the scene is drawn
// at, within the level's bounds: down at once when frames run long, back up a step at a time after a calm
// stretch that grows each time a step up had to be taken back. GraphicsQuality keeps what it decides.
//
//     engine::QualityGovernor governor(renderer.RendererName(), window.RefreshRate());
//     ... each frame: governor.FrameTook(secondsSinceTheLastFrame);

#include <string_view>
#include <vector>

namespace engine {

class QualityGovernor {
public:
    struct Tuning {
        float settleSeconds = 1.0f;    ///< of frames not measured at start (shaders built, the first scene loaded)
        float measureSeconds = 3.0f;   ///< of frames the pick looks at
        float windowSeconds = 0.5f;    ///< of frames each resolution decision averages
        float firstCalmSeconds = 2.0f;   ///< within the budget before the first step up
        float longestCalmSeconds = 16.0f;
        float scaleStep = 0.05f;
    };

    /// Picks the starting level (GraphicsQuality::PickLevel) and turns the automatic resolution on. `displayHz`
    /// 0 or less is taken as 60.
    QualityGovernor(std::string_view rendererName, float displayHz);
    QualityGovernor(std::string_view rendererName, float displayHz, Tuning tuning);
    ~QualityGovernor();
    QualityGovernor(const QualityGovernor&) = delete;
    QualityGovernor& operator=(const QualityGovernor&) = delete;

    /// Mesa's software rasterisers (llvmpipe, softpipe, swrast): every pixel is shaded on the CPU.
    static bool SoftwareRenderer(std::string_view rendererName);
    /// The level a renderer starts at before any frame was timed.
    static int StartingLevel(std::string_view rendererName);

    /// One drawn frame took `seconds` of real time.
    void FrameTook(float seconds);
    /// (s) a frame may take to keep the display's rate.
    float FrameBudget() const { return budget; }
    /// Whether the start-up pick is still timing frames.
    bool Picking() const { return phase != Phase::Governing; }

private:
    enum class Phase { Settling, Measuring, Governing };
    void Pick();
    void Govern(float averageSeconds);

    Tuning tuning;
    float budget;
    bool software;
    Phase phase = Phase::Settling;
    float phaseSeconds = 0.0f;
    std::vector<float> measured;
    float windowSeconds = 0.0f;
    int windowFrames = 0;
    float calmSeconds = 0.0f;
    float calmNeeded;
    bool stepTaken = false;  // the last step up has not yet stayed calm for a whole stretch
    int levelSeen = -1;
};

}  // namespace engine
