/*
 * Keeps one runtime's graphics choices in a single record and answers queries from it and a fixed
 * table of levels. A level given to SetLevel outranks one from PickLevel, whichever comes first.
 * Taking a new level drops the scale override, so a scale must be set after the level it belongs
 * to.
 */
#include "engine/render/GraphicsQuality.h"

#include <algorithm>
#include <array>
#include <optional>

#include "engine/core/RuntimeLocal.h"

namespace engine {
namespace {
// The quality in use, per runtime.
struct Chosen {
    int level = 1;
    int picked = -1;
    bool chosen = false;
    std::optional<float> scale;  // none: the level's own
    bool autoResolution = false;
    bool shadows = true;
};
RuntimeLocal<Chosen> chosen;

const std::array<QualityLevel, GraphicsQuality::kLevelCount>& Levels() {
    // Rows fill QualityLevel by position, so their order must follow its fields.
    static const std::array<QualityLevel, GraphicsQuality::kLevelCount> levels = {{
        {"Low", 1024, 60.0f, 4, 300, 0.75f, 0.5f, 0, 0, 8},
        {"Medium", 2048, 90.0f, 8, 1000, 1.0f, 0.7f, 8, 12, 12},
        {"High", 4096, 140.0f, 16, 3000, 1.0f, 0.8f, 10, 16, 16},
    }};
    return levels;
}

// Keeps table lookups in range: 7 becomes 2, -1 becomes 0.
int Clamped(int level) { return std::clamp(level, 0, GraphicsQuality::kLevelCount - 1); }

}  // namespace

int GraphicsQuality::Level() { return chosen->level; }
void GraphicsQuality::SetLevel(int value) {
    chosen->level = Clamped(value);
    chosen->chosen = true;
    chosen->scale.reset();
}
const QualityLevel& GraphicsQuality::Settings(int value) { return Levels()[static_cast<std::size_t>(Clamped(value))]; }

void GraphicsQuality::PickLevel(int value) {
    // Recorded even when the player's choice stands, so PickedLevel still reports it.
    chosen->picked = Clamped(value);
    if (chosen->chosen) return;
    chosen->level = chosen->picked;
    chosen->scale.reset();
}
int GraphicsQuality::PickedLevel() { return chosen->picked; }
bool GraphicsQuality::LevelChosen() { return chosen->chosen; }

float GraphicsQuality::ResolutionScale() {
    const QualityLevel& level = Settings();
    return std::max(chosen->scale.value_or(level.resolutionScale), kResolutionFloor);
}
void GraphicsQuality::SetResolutionScale(float scale) {
    const QualityLevel& level = Settings();
    const float lowest = std::max(level.lowestResolutionScale, kResolutionFloor);
    // The inner max keeps the upper bound from dropping below the lower, which std::clamp
    // requires. At level 0, 0.9 becomes 0.75 and 0.3 becomes 0.5.
    chosen->scale = std::clamp(scale, lowest, std::max(level.resolutionScale, lowest));
}
bool GraphicsQuality::AutoResolution() { return chosen->autoResolution; }
void GraphicsQuality::SetAutoResolution(bool on) { chosen->autoResolution = on; }

bool GraphicsQuality::ShadowsEnabled() { return chosen->shadows; }
void GraphicsQuality::SetShadowsEnabled(bool enabled) { chosen->shadows = enabled; }

}  // namespace engine
