/*
 * Turns simulated input into zeroed SDL events and passes them to Input::HandleEvent before the
 * call returns. The helpers in the unnamed namespace build the mouse, finger and controller button
 * events; KeyEvent and PadAxisEvent are public builders that send nothing themselves. Positions
 * come in with a bottom left origin and are flipped with Input::ScreenSize(), so the screen size
 * has to be set before pointer or finger calls.
 */
#include "engine/input/InputSimulator.h"

#include <SDL2/SDL_events.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {
namespace {

// Clears the whole union, so fields a builder leaves alone, such as timestamps, window ids and
// modifiers, read as 0 instead of stack garbage.
SDL_Event Empty(Uint32 type) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    return event;
}

// Window points, top left origin, as SDL reports the mouse.
void ToWindowPoints(Vec2 pixels, Sint32& x, Sint32& y) {
    const Vec2 screen = Input::ScreenSize();
    x = static_cast<Sint32>(std::lround(pixels.x));
    // Flips the origin: on a screen 720 high, y = 700 near the top becomes 20.
    y = static_cast<Sint32>(std::lround(screen.y - pixels.y));
}

Uint8 SdlButton(PointerButton button) {
    switch (button) {
        case PointerButton::Secondary: return SDL_BUTTON_RIGHT;
        case PointerButton::Middle: return SDL_BUTTON_MIDDLE;
        // Primary lands here, as does any value without a case of its own.
        default: return SDL_BUTTON_LEFT;
    }
}

SDL_Event MouseButton(Vec2 pixels, PointerButton button, bool down) {
    SDL_Event event = Empty(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
    event.button.button = SdlButton(button);
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Each simulated press counts as a single click, however quickly presses follow one another.
    event.button.clicks = 1;
    ToWindowPoints(pixels, event.button.x, event.button.y);
    return event;
}

SDL_Event Finger(Uint32 type, std::int64_t finger, Vec2 pixels) {
    SDL_Event event = Empty(type);
    const Vec2 screen = Input::ScreenSize();
    event.tfinger.touchId = 1;
    event.tfinger.fingerId = finger;
    // Finger events carry fractions of the screen, not points, so this divides by the screen size,
    // which must not be 0. On a 1280 x 720 screen, pixel (320, 180) becomes (0.25, 0.75).
    event.tfinger.x = pixels.x / screen.x;
    event.tfinger.y = 1.0f - pixels.y / screen.y;
    event.tfinger.pressure = 1.0f;
    return event;
}

SDL_Event PadButtonEvent(std::int32_t controller, PadButton button, bool down) {
    SDL_Event event = Empty(down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP);
    event.cbutton.which = controller;
    // The enum's number goes through unchanged, so PadButton has to keep SDL's controller button
    // numbering.
    event.cbutton.button = static_cast<Uint8>(button);
    event.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

}  // namespace

SDL_Event InputSimulator::KeyEvent(Key key, bool down, bool repeat) {
    SDL_Event event = Empty(down ? SDL_KEYDOWN : SDL_KEYUP);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = static_cast<SDL_Keycode>(key);
    // Looked up in the current keyboard layout; a key the layout lacks gets SDL_SCANCODE_UNKNOWN,
    // while sym still names it.
    event.key.keysym.scancode = SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(key));
    return event;
}

SDL_Event InputSimulator::PadAxisEvent(std::int32_t controller, PadAxis axis, float value) {
    SDL_Event event = Empty(SDL_CONTROLLERAXISMOTION);
    event.caxis.which = controller;
    event.caxis.axis = static_cast<Uint8>(axis);
    // Clamping first keeps the result inside Sint16: 2.0 gives 32767, 0.5 gives 16384 and -1 gives
    // -32767, so -32768 is never sent.
    event.caxis.value = static_cast<Sint16>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
    return event;
}

void InputSimulator::KeyDown(Key key) { Input::HandleEvent(KeyEvent(key, true)); }
void InputSimulator::KeyUp(Key key) { Input::HandleEvent(KeyEvent(key, false)); }
void InputSimulator::KeyTap(Key key) {
    KeyDown(key);
    KeyUp(key);
}

void InputSimulator::PointerMove(Vec2 pixels) {
    SDL_Event event = Empty(SDL_MOUSEMOTION);
    ToWindowPoints(pixels, event.motion.x, event.motion.y);
    Input::HandleEvent(event);
}

void InputSimulator::PointerDown(Vec2 pixels, PointerButton button) { Input::HandleEvent(MouseButton(pixels, button, true)); }
void InputSimulator::PointerUp(Vec2 pixels, PointerButton button) { Input::HandleEvent(MouseButton(pixels, button, false)); }

void InputSimulator::PointerLeave() {
    SDL_Event event = Empty(SDL_WINDOWEVENT);
    event.window.event = SDL_WINDOWEVENT_LEAVE;
    Input::HandleEvent(event);
}

void InputSimulator::FingerDown(std::int64_t finger, Vec2 pixels) { Input::HandleEvent(Finger(SDL_FINGERDOWN, finger, pixels)); }
void InputSimulator::FingerMove(std::int64_t finger, Vec2 pixels) { Input::HandleEvent(Finger(SDL_FINGERMOTION, finger, pixels)); }
void InputSimulator::FingerUp(std::int64_t finger, Vec2 pixels) { Input::HandleEvent(Finger(SDL_FINGERUP, finger, pixels)); }

void InputSimulator::PadAxisMove(std::int32_t controller, PadAxis axis, float value) {
    Input::HandleEvent(PadAxisEvent(controller, axis, value));
}
void InputSimulator::PadButtonDown(std::int32_t controller, PadButton button) {
    Input::HandleEvent(PadButtonEvent(controller, button, true));
}
void InputSimulator::PadButtonUp(std::int32_t controller, PadButton button) {
    Input::HandleEvent(PadButtonEvent(controller, button, false));
}

void InputSimulator::TypeText(std::string_view utf8) {
    SDL_Event event = Empty(SDL_TEXTINPUT);
    // One byte is held back so the zero left by Empty ends the string. Longer text is cut to fit,
    // not spread over several events.
    const std::size_t n = std::min(utf8.size(), sizeof(event.text.text) - 1);
    std::memcpy(event.text.text, utf8.data(), n);
    Input::HandleEvent(event);
}

}  // namespace engine
