/*
 * Keeps a touch zone registered with Input for one driving control while the component is enabled.
 * The zone is placed on enabling and again every late frame, so it follows the widget when the
 * layout or screen size changes.
 */
#include "engine/ui/TouchDriveButton.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/RectLayout.h"

namespace engine {
namespace {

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
    // Both steering buttons feed the same axis and differ only in sign.
    zone = Input::AddTouchZone(AxisOf(control), control == DriveControl::SteerLeft ? -1.0f : 1.0f);
    Place();
}

void TouchDriveButton::OnLateFrame() { Place(); }

void TouchDriveButton::OnDisable() {
    Input::RemoveTouchZone(zone);
    // Zero means no zone, which Place checks before moving it.
    zone = 0;
}

void TouchDriveButton::Place() {
    const RectLayout* layout = Object().FindComponent<RectLayout>();
    if (!layout || zone == 0) return;
    const UiRect pixels = layout->PixelRect(Input::ScreenSize());
    Input::PlaceTouchZone(zone, ScreenRect{pixels.min, pixels.max});
}

}  // namespace engine
