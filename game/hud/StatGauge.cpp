/*
 * Keeps the clamped share and the figure as well as drawing them, so both read back even without a
 * bar or label.
 */
#include "game/hud/StatGauge.h"

#include <algorithm>

#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

namespace game {

void StatGauge::Show(float fraction, std::string figureText) {
    shown = std::clamp(fraction, 0.0f, 1.0f);
    text = std::move(figureText);
    if (engine::Image* bar = fill.Get()) bar->SetFillAmount(shown);
    if (engine::TextLabel* label = figure.Get()) label->text = text;
}

}  // namespace game
