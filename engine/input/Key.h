#pragma once
// Keyboard keys as game code names them. The values are SDL's key codes (layout keys: "P" is wherever the
// player's layout puts P), so an SDL key event converts with a cast; data files spell keys by KeyName.

#include <cstdint>
#include <optional>
#include <string_view>

#include <SDL2/SDL_keycode.h>

namespace engine {

enum class Key : std::int32_t {
    None = SDLK_UNKNOWN,
    A = SDLK_a, B = SDLK_b, C = SDLK_c, D = SDLK_d, E = SDLK_e, F = SDLK_f, G = SDLK_g, H = SDLK_h,
    I = SDLK_i, J = SDLK_j, K = SDLK_k, L = SDLK_l, M = SDLK_m, N = SDLK_n, O = SDLK_o, P = SDLK_p,
    Q = SDLK_q, R = SDLK_r, S = SDLK_s, T = SDLK_t, U = SDLK_u, V = SDLK_v, W = SDLK_w, X = SDLK_x,
    Y = SDLK_y, Z = SDLK_z,
    Digit0 = SDLK_0, Digit1 = SDLK_1, Digit2 = SDLK_2, Digit3 = SDLK_3, Digit4 = SDLK_4,
    Digit5 = SDLK_5, Digit6 = SDLK_6, Digit7 = SDLK_7, Digit8 = SDLK_8, Digit9 = SDLK_9,
    F1 = SDLK_F1, F2 = SDLK_F2, F3 = SDLK_F3, F4 = SDLK_F4, F5 = SDLK_F5, F6 = SDLK_F6,
    F7 = SDLK_F7, F8 = SDLK_F8, F9 = SDLK_F9, F10 = SDLK_F10, F11 = SDLK_F11, F12 = SDLK_F12,
    Escape = SDLK_ESCAPE, Return = SDLK_RETURN, KeypadEnter = SDLK_KP_ENTER, Space = SDLK_SPACE,
    Tab = SDLK_TAB, Backspace = SDLK_BACKSPACE, Delete = SDLK_DELETE, Insert = SDLK_INSERT,
    Home = SDLK_HOME, End = SDLK_END, PageUp = SDLK_PAGEUP, PageDown = SDLK_PAGEDOWN,
    Up = SDLK_UP, Down = SDLK_DOWN, Left = SDLK_LEFT, Right = SDLK_RIGHT,
    LeftShift = SDLK_LSHIFT, RightShift = SDLK_RSHIFT, LeftCtrl = SDLK_LCTRL, RightCtrl = SDLK_RCTRL,
    LeftAlt = SDLK_LALT, RightAlt = SDLK_RALT,
    Minus = SDLK_MINUS, Equals = SDLK_EQUALS, Comma = SDLK_COMMA, Period = SDLK_PERIOD,
    Keypad0 = SDLK_KP_0, Keypad1 = SDLK_KP_1, Keypad2 = SDLK_KP_2, Keypad3 = SDLK_KP_3,
    Keypad4 = SDLK_KP_4, Keypad5 = SDLK_KP_5, Keypad6 = SDLK_KP_6, Keypad7 = SDLK_KP_7,
    Keypad8 = SDLK_KP_8, Keypad9 = SDLK_KP_9, KeypadPlus = SDLK_KP_PLUS, KeypadMinus = SDLK_KP_MINUS,
};

/// The key's name as data files write it ("Escape", "P", "KeypadEnter"); "" for a key without one.
std::string_view KeyName(Key key);
/// The key a data file names; nothing for an unknown name. Names compare without regard to case.
std::optional<Key> KeyFromName(std::string_view name);

}  // namespace engine
