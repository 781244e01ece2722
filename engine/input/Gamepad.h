#pragma once
// Game controller buttons and axes as game code names them; the values are SDL_GameController's, so the
// layout is the usual one (A at the bottom of the face buttons, Start on the right of the middle).

#include <cstdint>
#include <optional>
#include <string_view>

#include <SDL2/SDL_gamecontroller.h>

namespace engine {

enum class PadButton : std::int32_t {
    A = SDL_CONTROLLER_BUTTON_A,
    B = SDL_CONTROLLER_BUTTON_B,
    X = SDL_CONTROLLER_BUTTON_X,
    Y = SDL_CONTROLLER_BUTTON_Y,
    Back = SDL_CONTROLLER_BUTTON_BACK,
    Guide = SDL_CONTROLLER_BUTTON_GUIDE,
    Start = SDL_CONTROLLER_BUTTON_START,
    LeftStick = SDL_CONTROLLER_BUTTON_LEFTSTICK,
    RightStick = SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    LeftShoulder = SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    RightShoulder = SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    DPadUp = SDL_CONTROLLER_BUTTON_DPAD_UP,
    DPadDown = SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    DPadLeft = SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    DPadRight = SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
};
inline constexpr int kPadButtonCount = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;

/// Sticks read -1..1 (+X right, +Y down, as SDL reports them); triggers read 0..1.
enum class PadAxis : std::int32_t {
    LeftX = SDL_CONTROLLER_AXIS_LEFTX,
    LeftY = SDL_CONTROLLER_AXIS_LEFTY,
    RightX = SDL_CONTROLLER_AXIS_RIGHTX,
    RightY = SDL_CONTROLLER_AXIS_RIGHTY,
    LeftTrigger = SDL_CONTROLLER_AXIS_TRIGGERLEFT,
    RightTrigger = SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
};
inline constexpr int kPadAxisCount = SDL_CONTROLLER_AXIS_TRIGGERRIGHT + 1;

std::string_view PadButtonName(PadButton button);
/// Names compare without regard to case ("Start", "start").
std::optional<PadButton> PadButtonFromName(std::string_view name);
std::string_view PadAxisName(PadAxis axis);
std::optional<PadAxis> PadAxisFromName(std::string_view name);

}  // namespace engine
