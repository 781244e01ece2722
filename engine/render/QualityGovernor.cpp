#include "engine/render/QualityGovernor.h"

#include <algorithm>
#include <cmath>

#include "engine/render/GraphicsQuality.h"

namespace engine {
namespace {

// A frame over this share of the budget runs long; at most the calm share, it keeps the rate with room.
constexpr float kLong = 1.1f;
constexpr float kCalm = 1.02f;
// The first seconds' median against the budget: over kSlow one level down, under kFast (hardware) one up.
constexpr float kSlow = 1.3f;
constexpr float kFast = 0.6f;

}  // namespace

QualityGovernor::QualityGovernor(std::string_view rendererName, float displayHz)
    : QualityGovernor(rendererName, displayHz, Tuning{}) {}

QualityGovernor::QualityGovernor(std::string_view rendererName, float displayHz, Tuning chosenTuning)
    : tuning(chosenTuning),
      budget(1.0f / (displayHz > 0.0f ? displayHz : 60.0f)),
      software(SoftwareRenderer(rendererName)),
      calmNeeded(chosenTuning.firstCalmSeconds) {
    GraphicsQuality::PickLevel(StartingLevel(rendererName));
    GraphicsQuality::SetAutoResolution(true);
    levelSeen = GraphicsQuality::Level();
}

QualityGovernor::~QualityGovernor() { GraphicsQuality::SetAutoResolution(false); }

bool QualityGovernor::SoftwareRenderer(std::string_view name) {
    for (const std::string_view software : {"llvmpipe", "softpipe", "swrast"})
        if (name.find(software) != std::string_view::npos) return true;
    return false;
}

int QualityGovernor::StartingLevel(std::string_view rendererName) { return SoftwareRenderer(rendererName) ? 0 : 1; }

void QualityGovernor::FrameTook(float seconds) {
    if (!(seconds > 0.0f)) return;
    phaseSeconds += seconds;
    if (phase == Phase::Settling) {
        if (phaseSeconds >= tuning.settleSeconds) phase = Phase::Measuring, phaseSeconds = 0.0f;
        return;
    }
    if (phase == Phase::Measuring) {
        measured.push_back(seconds);
        if (phaseSeconds >= tuning.measureSeconds) Pick();
        return;
    }
    if (GraphicsQuality::Level() != levelSeen) {  // the player changed it: start again from its full scale
        levelSeen = GraphicsQuality::Level();
        windowSeconds = calmSeconds = 0.0f;
        windowFrames = 0;
        calmNeeded = tuning.firstCalmSeconds;
        stepTaken = false;
    }
    windowSeconds += seconds;
    ++windowFrames;
    if (windowSeconds < tuning.windowSeconds) return;
    Govern(windowSeconds / static_cast<float>(windowFrames));
    windowSeconds = 0.0f;
    windowFrames = 0;
}

void QualityGovernor::Pick() {
    phase = Phase::Governing;
    std::nth_element(measured.begin(), measured.begin() + static_cast<std::ptrdiff_t>(measured.size() / 2), measured.end());
    const float median = measured[measured.size() / 2];
    measured.clear();
    int level = GraphicsQuality::Level();
    if (median > budget * kSlow) --level;
    else if (median < budget * kFast && !software) ++level;
    GraphicsQuality::PickLevel(std::clamp(level, 0, GraphicsQuality::kLevelCount - 1));
    levelSeen = GraphicsQuality::Level();
}

void QualityGovernor::Govern(float average) {
    const QualityLevel& level = GraphicsQuality::Settings();
    const float scale = GraphicsQuality::ResolutionScale();
    if (average > budget * kLong) {
        // The cost goes with the pixels, the square of the scale; a long frame comes down in one go, by at most 20 %.
        GraphicsQuality::SetResolutionScale(scale * std::clamp(std::sqrt(budget / average), 0.8f, 0.97f));
        if (stepTaken) calmNeeded = std::min(calmNeeded * 2.0f, tuning.longestCalmSeconds);
        stepTaken = false;
        calmSeconds = 0.0f;
        return;
    }
    if (average > budget * kCalm) {
        calmSeconds = 0.0f;
        return;
    }
    calmSeconds += tuning.windowSeconds;
    if (calmSeconds < calmNeeded) return;
    // A step up that stayed calm for a whole stretch has held; a long frame before then is put down to it.
    stepTaken = false;
    calmSeconds = 0.0f;
    if (scale >= level.resolutionScale) return;
    GraphicsQuality::SetResolutionScale(scale + tuning.scaleStep);
    stepTaken = true;
}

}  // namespace engine
