#include "engine/render/GraphicsQuality.h"

#include <algorithm>
#include <array>

namespace engine {
namespace {
int level = 1;
bool shadows = true;

const std::array<QualityLevel, GraphicsQuality::kLevelCount>& Levels() {
    static const std::array<QualityLevel, GraphicsQuality::kLevelCount> levels = {{
        {"Low", 1024, 60.0f, 4, 300},
        {"Medium", 2048, 90.0f, 8, 1000},
        {"High", 4096, 140.0f, 16, 3000},
    }};
    return levels;
}
}  // namespace

int GraphicsQuality::Level() { return level; }
void GraphicsQuality::SetLevel(int value) { level = std::clamp(value, 0, kLevelCount - 1); }
const QualityLevel& GraphicsQuality::Settings(int value) { return Levels()[static_cast<std::size_t>(std::clamp(value, 0, kLevelCount - 1))]; }
bool GraphicsQuality::ShadowsEnabled() { return shadows; }
void GraphicsQuality::SetShadowsEnabled(bool enabled) { shadows = enabled; }

}  // namespace engine
