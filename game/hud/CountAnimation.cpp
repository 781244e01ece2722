#include "game/hud/CountAnimation.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/TextLabel.h"
#include "game/hud/ButtonSlideAnimation.h"
#include "game/hud/NumberText.h"

namespace game {
namespace {

constexpr float kCountRate = 1000.0f;    // (per second of real time)
constexpr float kArrivedWithin = 0.05f;

}  // namespace

CountAnimation::CountAnimation() { DeclareMessage("GetNumber", [this] { GetNumber(); }); }

// The message can arrive before OnCreate: the results panel is shown and told to count in the same call.
engine::TextLabel* CountAnimation::Label() {
    if (!text.Alive()) text = engine::Handle<engine::TextLabel>(Object().FindComponent<engine::TextLabel>());
    return text.Get();
}

void CountAnimation::OnCreate() {
    if (const engine::TextLabel* label = Label()) originalText = label->text;
}

void CountAnimation::GetNumber() {
    engine::TextLabel* label = Label();
    if (!label) return;
    const std::optional<float> goal = NumberText::Parse(label->text);
    if (!goal) {
        // Counting it up would put a "0" in place of its words.
        noGoal = true;
        engine::Log::Warning("hud", fmt::format("The count-up label {} holds no number: \"{}\"", Object().Name(), label->text));
        return;
    }
    noGoal = false;
    originalValue = *goal;
    label->text.assign(1, '0');  // not = "0": GCC 12 warns falsely about that assignment (-Wrestrict)
}

void CountAnimation::OnFrame() {
    if (!actNow || endedAnimation) return;
    engine::TextLabel* label = Label();
    if (noGoal || !label) {
        Finish();
        return;
    }
    const float step = kCountRate * engine::Time::UnscaledDelta();
    const float gap = originalValue - targetValue;
    targetValue = std::fabs(gap) <= step ? originalValue : targetValue + std::copysign(step, gap);
    label->text = NumberText::Whole(targetValue);
    if (originalValue - targetValue <= kArrivedWithin) {
        label->text = NumberText::Whole(originalValue);
        Finish();
    }
}

void CountAnimation::Finish() {
    if (ButtonSlideAnimation* slide = Object().FindComponentInAncestors<ButtonSlideAnimation>()) slide->endedAnimation = true;
    endedAnimation = true;
    SetEnabled(false);
}

}  // namespace game
