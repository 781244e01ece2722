#pragma once
// Presses keys, moves the pointer, touches the screen and works a game controller without a window or a
// device: each call builds the SDL event the platform would send and hands it to Input, so the same code
// path is tested. For tests, bots and the headless app.

#include <cstdint>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/input/Gamepad.h"
#include "engine/input/Input.h"
#include "engine/input/Key.h"

union SDL_Event;

namespace engine {

class InputSimulator {
public:
    static void KeyDown(Key key);
    static void KeyUp(Key key);
    /// Down and up before the next frame: it reads as went down and went up in that frame.
    static void KeyTap(Key key);
    /// Positions in pixels, bottom left origin, as Input reports them.
    static void PointerMove(Vec2 pixels);
    static void PointerDown(Vec2 pixels, PointerButton button = PointerButton::Primary);
    static void PointerUp(Vec2 pixels, PointerButton button = PointerButton::Primary);
    static void PointerLeave();
    static void FingerDown(std::int64_t finger, Vec2 pixels);
    static void FingerMove(std::int64_t finger, Vec2 pixels);
    static void FingerUp(std::int64_t finger, Vec2 pixels);
    /// value -1..1 for sticks, 0..1 for triggers.
    static void PadAxisMove(std::int32_t controller, PadAxis axis, float value);
    static void PadButtonDown(std::int32_t controller, PadButton button);
    static void PadButtonUp(std::int32_t controller, PadButton button);
    static void TypeText(std::string_view utf8);

    /// The events themselves, for tests that feed them on another path.
    static SDL_Event KeyEvent(Key key, bool down, bool repeat = false);
    static SDL_Event PadAxisEvent(std::int32_t controller, PadAxis axis, float value);
};

}  // namespace engine
