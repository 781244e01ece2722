#pragma once
// Shows the on-screen driving controls while the game is driven by touch: when the vehicle kit's input is the
// phone's, or as soon as a finger touches the screen (which makes it so). The keyboard and game controllers
// work either way. Every phone scheme drives with the touch-screen buttons for now: tilt needs an
// accelerometer and an analog steering input, the on-screen wheel and joystick an analog drag.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class SceneObject;
}

namespace game {

class MobileControls : public engine::Component {
public:
    /// Left, right, throttle, brake and handbrake buttons (vehicle::TouchDriveButton), shown and hidden together.
    engine::Handle<engine::SceneObject> touchButtons;

protected:
    void OnFrame() override;
};

}  // namespace game
