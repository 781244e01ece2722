#pragma once
// An on-screen stick or steering wheel on a UI widget: the finger that went down on it is followed until it
// lifts, and its place on the widget drives analog axes (engine::Input::SetScreenAxis). A stick steers with
// its sideways offset and gives throttle up and brake down; a wheel steers by how far the finger has turned
// it round its centre. The held primary mouse button counts as a finger, as for the touch pads.

#include <cstdint>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

enum class StickKind { Joystick, SteeringWheel };

class ScreenStick : public engine::Component {
public:
    StickKind kind = StickKind::Joystick;
    float deadZone = 0.12f;          ///< share of the half-size around the centre that reads as 0
    float fullLockDegrees = 110.0f;  ///< (deg) the wheel's turn for full steering

    /// -1..1 now; 0 when not held.
    float Steer() const { return steer; }
    float Throttle() const { return throttle; }
    float Brake() const { return brake; }
    bool IsHeld() const { return held.has_value(); }

protected:
    void OnFrame() override;
    void OnDisable() override;

private:
    void Publish() const;

    std::optional<std::int64_t> held;  // the finger (or -1: the mouse) that is on it
    float steer = 0.0f;
    float throttle = 0.0f;
    float brake = 0.0f;
};

}  // namespace game
