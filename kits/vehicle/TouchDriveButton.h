#pragma once
// An on-screen pedal or steering pad: while a finger (or the held mouse button) is on the widget's
// rectangle it pushes a driving axis, ramping as the input map's "touchRamp" for that axis says. The HUD
// places these on a canvas; the car reads the axes from Input as usual.

#include "engine/core/Component.h"
#include "engine/input/Input.h"

namespace vehicle {

enum class DriveControl { SteerLeft, SteerRight, Throttle, Brake, Handbrake };

class TouchDriveButton : public engine::Component {
public:
    DriveControl control = DriveControl::Throttle;

    bool IsHeld() const { return zone != 0 && engine::Input::TouchZoneHeld(zone); }

protected:
    void OnEnable() override;
    /// Follows the widget's rectangle, which may move or change with the screen size.
    void OnLateFrame() override;
    void OnDisable() override;

private:
    void Place();
    engine::TouchZoneId zone = 0;
};

}  // namespace vehicle
