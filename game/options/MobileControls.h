#pragma once
// Shows the on-screen driving controls of the chosen phone scheme while the game is driven by touch: when the
// vehicle kit's input is the phone's, or as soon as a finger touches the screen (which makes it so). The
// keyboard and game controllers work either way.
//
//   touch-screen buttons   steer buttons (left, right) and the pedals (throttle, brake, handbrake)
//   tilt                   the pedals, steering by tilting the device; without an accelerometer the buttons
//   steering wheel         an on-screen wheel and the pedals
//   joystick               an on-screen stick (steer, throttle up, brake down) and the pedals

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class SceneObject;
}

namespace game {

class TiltSteering;

class MobileControls : public engine::Component {
public:
    engine::Handle<engine::SceneObject> steerButtons;  ///< left and right pads (vehicle::TouchDriveButton)
    engine::Handle<engine::SceneObject> pedals;        ///< throttle, brake and handbrake pads
    engine::Handle<engine::SceneObject> wheel;         ///< a ScreenStick of the SteeringWheel kind
    engine::Handle<engine::SceneObject> joystick;      ///< a ScreenStick of the Joystick kind
    engine::Handle<TiltSteering> tilt;                 ///< enabled only for the tilt scheme with a sensor
    /// engine::Sensors::HasAccelerometer by default.
    std::function<bool()> hasAccelerometer;

protected:
    void OnEnable() override;
    void OnFrame() override;
};

}  // namespace game
