#pragma once
// How the player drives: keyboard, game controller or a phone's touch screen, and on a phone which control.

#include <cstdint>

namespace vehicle {

enum class ControllerType : std::int32_t { Keyboard = 0, Gamepad = 1, Mobile = 2 };
/// The phone controls; the values are stored by the options screen.
enum class MobileController : std::int32_t { TouchScreen = 0, Gyro = 1, SteeringWheel = 2, Joystick = 3 };

struct InputSettings {
    ControllerType controllerType = ControllerType::Keyboard;
    MobileController mobileController = MobileController::TouchScreen;

    /// The settings of this run.
    static InputSettings& Current();
};

}  // namespace vehicle
