#include "game/options/MobileControls.h"

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/Sensors.h"
#include "game/options/OptionsManager.h"
#include "game/options/TiltSteering.h"
#include "kits/vehicle/InputSettings.h"

namespace game {
namespace {

void Show(const engine::Handle<engine::SceneObject>& group, bool shown) {
    // Acts just on a change, so SetActive is not called every frame; a group that is gone is
    // skipped.
    if (engine::SceneObject* object = group.Get(); object && object->ActiveSelf() != shown) object->SetActive(shown);
}

}  // namespace

void MobileControls::OnEnable() {
    // A race opened straight from the save (a new start, a restart) shows what the options chose last time.
    OptionsManager::ApplyStoredControls();
}

void MobileControls::OnFrame() {
    vehicle::InputSettings& settings = vehicle::InputSettings::Current();
    // A finger on the glass means a phone or a tablet, whatever the game started with.
    if (engine::Input::PointerIsTouch()) settings.controllerType = vehicle::ControllerType::Mobile;
    // Read after the touch check, so the first touch already shows the controls in this frame.
    const bool touchDriven = settings.controllerType == vehicle::ControllerType::Mobile;
    const vehicle::MobileController scheme = settings.mobileController;
    const bool tilting = touchDriven && scheme == vehicle::MobileController::Gyro &&
                         (hasAccelerometer ? hasAccelerometer() : engine::Sensors::HasAccelerometer());
    const bool buttons = touchDriven && (scheme == vehicle::MobileController::TouchScreen ||
                                         (scheme == vehicle::MobileController::Gyro && !tilting));
    Show(steerButtons, buttons);
    Show(pedals, touchDriven);
    Show(wheel, touchDriven && scheme == vehicle::MobileController::SteeringWheel);
    Show(joystick, touchDriven && scheme == vehicle::MobileController::Joystick);
    if (TiltSteering* steering = tilt.Get(); steering && steering->Enabled() != tilting) steering->SetEnabled(tilting);
}

}  // namespace game
