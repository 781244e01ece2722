/*
 * Swells a label's font size along half a sine wave. Play records the size to return to, OnFrame
 * advances the wave on unscaled time, and Stop restores the size at the end or on disable.
 */
#include "game/hud/LabelPulse.h"

#include <cmath>
#include <numbers>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/TextLabel.h"

namespace game {

engine::TextLabel* LabelPulse::Label() const { return Object().FindComponent<engine::TextLabel>(); }

void LabelPulse::Play() {
    engine::TextLabel* label = Label();
    if (!label) return;
    // Recording the size in mid-swell would make the enlarged one permanent.
    if (!playing) restingSize = label->fontSize;
    playing = true;
    elapsed = 0.0f;
}

void LabelPulse::OnFrame() {
    if (!playing) return;
    elapsed += engine::Time::UnscaledDelta();
    engine::TextLabel* label = Label();
    if (!label || duration <= 0.0f || elapsed >= duration) {
        Stop();
        return;
    }
    label->fontSize = restingSize * (1.0f + growth * std::sin(std::numbers::pi_v<float> * elapsed / duration));
}

void LabelPulse::OnDisable() { Stop(); }

void LabelPulse::Stop() {
    if (playing)
        if (engine::TextLabel* label = Label()) label->fontSize = restingSize;
    playing = false;
}

}  // namespace game
