#include "game/options/MobileControls.h"

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "kits/vehicle/InputSettings.h"

namespace game {

void MobileControls::OnFrame() {
    vehicle::InputSettings& settings = vehicle::InputSettings::Current();
    // A finger on the glass means a phone or a tablet, whatever the game started with.
    if (engine::Input::PointerIsTouch()) settings.controllerType = vehicle::ControllerType::Mobile;
    const bool touchDriven = settings.controllerType == vehicle::ControllerType::Mobile;
    if (engine::SceneObject* buttons = touchButtons.Get(); buttons && buttons->ActiveSelf() != touchDriven)
        buttons->SetActive(touchDriven);
}

}  // namespace game
