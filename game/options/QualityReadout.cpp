/*
 * Builds the two readout lines from GraphicsQuality and writes them to whichever labels are set.
 */
#include "game/options/QualityReadout.h"

#include <cmath>

#include "engine/render/GraphicsQuality.h"
#include "engine/ui/TextLabel.h"

namespace game {
namespace {

// Changes only ASCII a to z, whatever the locale; other bytes, such as those of UTF-8 sequences,
// pass through unchanged.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return text;
}

}  // namespace

std::string QualityReadout::PickedText() {
    const int level = engine::GraphicsQuality::PickedLevel();
    if (level < 0) return "";  // nothing was picked: a screenshot's fixed level, or a test's
    return "PICKED FOR THIS MACHINE: " + Upper(engine::GraphicsQuality::Settings(level).name);
}

std::string QualityReadout::ResolutionText() {
    // Rounded to the nearest whole percent, where a plain cast would cut down: 0.746 gives 75, not
    // 74.
    const int percent = static_cast<int>(std::lround(engine::GraphicsQuality::ResolutionScale() * 100.0f));
    return std::string("RESOLUTION: ") + (engine::GraphicsQuality::AutoResolution() ? "auto, " : "") +
           std::to_string(percent) + " %";
}

void QualityReadout::OnFrame() {
    if (engine::TextLabel* label = picked.Get()) label->text = PickedText();
    if (engine::TextLabel* label = resolution.Get()) label->text = ResolutionText();
}

}  // namespace game
