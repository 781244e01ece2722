/*
 * Holds the chosen quality level and shadow switch, one pair per runtime, and looks the level's
 * budgets up in a fixed table shared by all runtimes. Levels outside the table are clamped both
 * when stored and when looked up.
 */
#include "engine/render/GraphicsQuality.h"

#include <algorithm>
#include <array>

#include "engine/core/RuntimeLocal.h"

namespace engine {
namespace {
// The quality chosen in the options, per runtime.
struct Chosen {
    int level = 1;
    bool shadows = true;
};
RuntimeLocal<Chosen> chosen;

const std::array<QualityLevel, GraphicsQuality::kLevelCount>& Levels() {
    // The values fill QualityLevel by position, so its field order must match these rows.
    static const std::array<QualityLevel, GraphicsQuality::kLevelCount> levels = {{
        {"Low", 1024, 60.0f, 4, 300, 0.75f, 6, 8, 6},
        {"Medium", 2048, 90.0f, 8, 1000, 1.0f, 8, 12, 8},
        {"High", 4096, 140.0f, 16, 3000, 1.0f, 10, 16, 8},
    }};
    return levels;
}
}  // namespace

int GraphicsQuality::Level() { return chosen->level; }
// With three levels, 7 is stored as 2 and -1 as 0.
void GraphicsQuality::SetLevel(int value) { chosen->level = std::clamp(value, 0, kLevelCount - 1); }
const QualityLevel& GraphicsQuality::Settings(int value) { return Levels()[static_cast<std::size_t>(std::clamp(value, 0, kLevelCount - 1))]; }
bool GraphicsQuality::ShadowsEnabled() { return chosen->shadows; }
void GraphicsQuality::SetShadowsEnabled(bool enabled) { chosen->shadows = enabled; }

}  // namespace engine
