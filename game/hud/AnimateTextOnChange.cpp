/*
 * Compares the label's text and colour with those stored at the end of the previous frame, and
 * answers a difference with a pulse, a recolour or a shake. OnCreate takes the first snapshot and
 * OnFirstFrame the resting pose; OnFrame then compares, reacts and renews the snapshot. Shakes run
 * as routines over several frames, scattering around that pose and returning to it.
 */
#include "game/hud/AnimateTextOnChange.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/TextLabel.h"
#include "game/hud/LabelPulse.h"
#include "game/hud/NumberText.h"

namespace game {
namespace {

constexpr engine::Color kLower{1.0f, 0.0f, 0.0f, 1.0f};
constexpr double kSettlingSeconds = 1.0;  // of game time after start-up, while labels take their first colours
constexpr float kEaseRate = 10.0f;        // (1/s) colour easing back to the default
constexpr float kShakeFollowRate = 50.0f;  // (1/s)

engine::Color Blend(engine::Color a, engine::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

void AnimateTextOnChange::OnCreate() {
    text = engine::Handle<engine::TextLabel>(Object().FindComponent<engine::TextLabel>());
    anim = engine::Handle<LabelPulse>(Object().FindComponent<LabelPulse>());
    if (const engine::TextLabel* label = text.Get()) {
        defColor = label->color;
        oldText = label->text;
        oldColor = label->color;
    }
}

void AnimateTextOnChange::OnFirstFrame() {
    // Must precede the optional shake, which moves around this position and ends on it.
    orgPosition = LabelPosition();
    orgRotation = Object().Rotation();
    if (shakeOnEnable) Shake();
}

void AnimateTextOnChange::OnFrame() {
    engine::TextLabel* label = text.Get();
    if (!label) return;
    if (engine::Time::Seconds() < kSettlingSeconds) {
        // Changes get no reaction yet, but the snapshot below is still renewed, so text filled in
        // during this time sets nothing off later.
        defColor = label->color;
    } else {
        LabelPulse* pulse = anim.Get();
        if (label->text != oldText) {
            if (pulse && !pulse->IsPlaying()) pulse->Play();
            if (changeColorToRedOnLowerValue) {
                // Text that holds no number counts as 0: going from "12" to "GO" compares 0 with
                // 12 and turns red.
                const float now = NumberText::Parse(label->text).value_or(0.0f);
                const float before = NumberText::Parse(oldText).value_or(0.0f);
                if (now < before) label->color = kLower;
            } else if (changeColorOnChange) {
                label->color = color;
            }
            if (shake) Shake();
        } else if (pulse && !pulse->IsPlaying() && !permanent) {
            // Covers a share of the remaining gap: a 0.02 s frame closes a fifth of it, and the
            // clamp stops frames over 0.1 s from overshooting. Without a pulse component the
            // colour stays.
            label->color = Blend(label->color, defColor, std::clamp(engine::Time::Delta() * kEaseRate, 0.0f, 1.0f));
        }
        if (shakeOnColorChange && label->color != oldColor) Shake();
    }
    oldText = label->text;
    oldColor = label->color;
}

void AnimateTextOnChange::Shake() { StartRoutine(ShakeOnce()); }

engine::Routine AnimateTextOnChange::ShakeOnce() {
    float elapsed = 0.0f;
    while (elapsed < damageTime) {
        const float dt = engine::Time::Delta();
        elapsed += dt;
        const float half = shakeRange * 0.5f;
        const float r1 = engine::Random::Value();
        const float r2 = engine::Random::Value();
        const float r3 = engine::Random::Value();
        // With a range of 20, a random 0.75 gives 0.75 * 20 - 10, so 5 units off the resting
        // place.
        const engine::Vec3 target =
            orgPosition + engine::Vec3(r1 * shakeRange - half, r2 * shakeRange - half, r3 * shakeRange - half);
        const engine::Vec3 from = LabelPosition();
        // A 0.01 s frame goes half the way to the target; from 0.02 s on it gets there at once.
        SetLabelPosition(from + (target - from) * std::clamp(dt * kShakeFollowRate, 0.0f, 1.0f));
        co_await engine::NextFrame();
    }
    SetLabelPosition(orgPosition);
    Object().SetRotation(orgRotation);
}

engine::Vec3 AnimateTextOnChange::LabelPosition() const {
    if (const auto* layout = Object().FindComponent<engine::RectLayout>())
        return engine::Vec3(layout->anchoredPosition, 0.0f);
    return Object().Position();
}

void AnimateTextOnChange::SetLabelPosition(engine::Vec3 position) {
    if (auto* layout = Object().FindComponent<engine::RectLayout>())
        layout->anchoredPosition = engine::Vec2(position);
    else
        Object().SetPosition(position);
}

}  // namespace game
