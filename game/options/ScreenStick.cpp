/*
 * Turns the place of a finger, or of the mouse, on a widget's rectangle into steering, throttle
 * and brake. Each frame looks up the held pointer or takes a new one, recomputes all three values
 * from zero and publishes them as screen axes. A held finger that slides off the widget still
 * drives it.
 */
#include "game/options/ScreenStick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Units.h"
#include "engine/input/Input.h"
#include "engine/ui/RectLayout.h"

namespace game {
namespace {

using engine::Input;
using engine::Vec2;

constexpr std::int64_t kMouse = -1;

/// A value past the dead zone, rescaled so it still reaches 1.
float PastDeadZone(float value, float deadZone) {
    const float magnitude = std::abs(value);
    if (magnitude <= deadZone) return 0.0f;
    // With a dead zone of 0.12, 0.56 gives (0.56 - 0.12) / 0.88 = 0.5, so output grows from 0 at
    // the zone's edge without a jump.
    return std::copysign(std::min(1.0f, (magnitude - deadZone) / std::max(1.0f - deadZone, 1e-3f)), value);
}

}  // namespace

void ScreenStick::OnFrame() {
    const engine::RectLayout* layout = Object().FindComponent<engine::RectLayout>();
    if (layout == nullptr) return;
    const engine::UiRect rect = layout->PixelRect(Input::ScreenSize());
    const engine::ScreenRect area{rect.min, rect.max};

    // Where the held finger is now; a new one is taken only where it lands on the widget.
    std::optional<Vec2> at;
    if (held) {
        if (*held == kMouse) {
            if (Input::GetPointerButton()) at = Input::PointerPosition();
        } else {
            for (const engine::TouchPoint& touch : Input::Touches())
                if (touch.finger == *held) at = touch.position;
        }
        if (!at) held.reset();
    }
    if (!held) {
        for (const engine::TouchPoint& touch : Input::Touches())
            if (area.Contains(touch.position)) {
                held = touch.finger;
                at = touch.position;
                break;
            }
        // The mouse can take the widget only while there are no touches, and only on the frame its
        // button goes down.
        if (!held && Input::Touches().empty() && Input::GetPointerButtonDown() && area.Contains(Input::PointerPosition())) {
            held = kMouse;
            at = Input::PointerPosition();
        }
    }

    steer = throttle = brake = 0.0f;
    if (at) {
        const Vec2 half = (rect.max - rect.min) * 0.5f;
        const Vec2 offset = (*at - (rect.min + half)) / glm::max(half, Vec2(1.0f));
        if (kind == StickKind::Joystick) {
            const Vec2 clamped = glm::length(offset) > 1.0f ? glm::normalize(offset) : offset;
            steer = PastDeadZone(clamped.x, deadZone);
            const float push = PastDeadZone(clamped.y, deadZone);
            throttle = std::max(push, 0.0f);
            brake = std::max(-push, 0.0f);
        } else if (glm::length(offset) > deadZone) {
            // The finger's angle from the top of the wheel, clockwise (pixels run up the screen).
            const float turned = engine::Degrees(std::atan2(offset.x, offset.y));
            // With a full lock of 110, 55 degrees give 0.5. The angle wraps at 180, so crossing
            // the bottom flips the steering to the opposite lock.
            steer = std::clamp(turned / fullLockDegrees, -1.0f, 1.0f);
        }
    }
    Publish();
}

void ScreenStick::OnDisable() {
    held.reset();
    steer = throttle = brake = 0.0f;
    Publish();
}

void ScreenStick::Publish() const {
    // A wheel leaves Throttle and Brake unwritten, so it does not overwrite what other controls
    // put there.
    Input::SetScreenAxis("Steer", steer);
    if (kind == StickKind::Joystick) {
        Input::SetScreenAxis("Throttle", throttle);
        Input::SetScreenAxis("Brake", brake);
    }
}

}  // namespace game
