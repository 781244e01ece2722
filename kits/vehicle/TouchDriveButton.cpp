/*
 * Ties a widget's rectangle to an input touch zone that pushes one driving axis: the zone is added
 * on enable, moved to the widget every late frame and removed on disable.
 */
#include "kits/vehicle/TouchDriveButton.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/RectLayout.h"

namespace vehicle {
namespace {

using engine::Input;

const char* AxisOf(DriveControl control) {
    switch (control) {
        case DriveControl::SteerLeft:
        case DriveControl::SteerRight: return "Steer";
        case DriveControl::Throttle: return "Throttle";
        case DriveControl::Brake: return "Brake";
        case DriveControl::Handbrake: return "Handbrake";
    }
    return "Throttle";
}

}  // namespace

void TouchDriveButton::OnEnable() {
    // `control` is read only here, so changing it takes effect at the next enable. Left steering
    // pushes -1, the rest +1.
    zone = Input::AddTouchZone(AxisOf(control), control == DriveControl::SteerLeft ? -1.0f : 1.0f);
    Place();
}

void TouchDriveButton::OnLateFrame() { Place(); }

void TouchDriveButton::OnDisable() {
    Input::RemoveTouchZone(zone);
    // Zero means no zone; Place and IsHeld both test for it.
    zone = 0;
}

void TouchDriveButton::Place() {
    const engine::RectLayout* layout = Object().FindComponent<engine::RectLayout>();
    if (!layout || zone == 0) return;
    const engine::UiRect pixels = layout->PixelRect(Input::ScreenSize());
    Input::PlaceTouchZone(zone, engine::ScreenRect{pixels.min, pixels.max});
}

}  // namespace vehicle
