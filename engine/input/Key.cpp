/*
 * Translates between Key values and the spellings used in data files. Both directions scan the one
 * table from the top, so a single row serves reading and writing, and the order of rows decides
 * which spelling KeyName gives back.
 */
#include "engine/input/Key.h"

#include <array>
#include <utility>

#include "engine/input/NameMatch.h"

namespace engine {
namespace {

// A key may have several rows, and its preferred spelling must come first. Return is listed before
// Enter, so both names load as Key::Return but KeyName gives "Return". A new Key value needs a row
// here before data files can name it.
constexpr std::pair<std::string_view, Key> kNames[] = {
    {"A", Key::A}, {"B", Key::B}, {"C", Key::C}, {"D", Key::D}, {"E", Key::E}, {"F", Key::F},
    {"G", Key::G}, {"H", Key::H}, {"I", Key::I}, {"J", Key::J}, {"K", Key::K}, {"L", Key::L},
    {"M", Key::M}, {"N", Key::N}, {"O", Key::O}, {"P", Key::P}, {"Q", Key::Q}, {"R", Key::R},
    {"S", Key::S}, {"T", Key::T}, {"U", Key::U}, {"V", Key::V}, {"W", Key::W}, {"X", Key::X},
    {"Y", Key::Y}, {"Z", Key::Z},
    {"0", Key::Digit0}, {"1", Key::Digit1}, {"2", Key::Digit2}, {"3", Key::Digit3}, {"4", Key::Digit4},
    {"5", Key::Digit5}, {"6", Key::Digit6}, {"7", Key::Digit7}, {"8", Key::Digit8}, {"9", Key::Digit9},
    {"F1", Key::F1}, {"F2", Key::F2}, {"F3", Key::F3}, {"F4", Key::F4}, {"F5", Key::F5}, {"F6", Key::F6},
    {"F7", Key::F7}, {"F8", Key::F8}, {"F9", Key::F9}, {"F10", Key::F10}, {"F11", Key::F11}, {"F12", Key::F12},
    {"Escape", Key::Escape}, {"Return", Key::Return}, {"KeypadEnter", Key::KeypadEnter}, {"Space", Key::Space},
    {"Tab", Key::Tab}, {"Backspace", Key::Backspace}, {"Delete", Key::Delete}, {"Insert", Key::Insert},
    {"Home", Key::Home}, {"End", Key::End}, {"PageUp", Key::PageUp}, {"PageDown", Key::PageDown},
    {"Up", Key::Up}, {"Down", Key::Down}, {"Left", Key::Left}, {"Right", Key::Right},
    {"LeftShift", Key::LeftShift}, {"RightShift", Key::RightShift}, {"LeftCtrl", Key::LeftCtrl},
    {"RightCtrl", Key::RightCtrl}, {"LeftAlt", Key::LeftAlt}, {"RightAlt", Key::RightAlt},
    {"Minus", Key::Minus}, {"Equals", Key::Equals}, {"Comma", Key::Comma}, {"Period", Key::Period},
    {"Keypad0", Key::Keypad0}, {"Keypad1", Key::Keypad1}, {"Keypad2", Key::Keypad2}, {"Keypad3", Key::Keypad3},
    {"Keypad4", Key::Keypad4}, {"Keypad5", Key::Keypad5}, {"Keypad6", Key::Keypad6}, {"Keypad7", Key::Keypad7},
    {"Keypad8", Key::Keypad8}, {"Keypad9", Key::Keypad9}, {"KeypadPlus", Key::KeypadPlus},
    {"KeypadMinus", Key::KeypadMinus},
    // Spellings people write in data files for the same keys.
    {"Enter", Key::Return}, {"Esc", Key::Escape}, {"UpArrow", Key::Up}, {"DownArrow", Key::Down},
    {"LeftArrow", Key::Left}, {"RightArrow", Key::Right}, {"KP_Enter", Key::KeypadEnter},
};

}  // namespace

// Returns the first row's spelling as a view of a string literal, so it stays valid for the whole
// run.
std::string_view KeyName(Key key) {
    for (const auto& [name, value] : kNames)
        if (value == key) return name;
    // Reached for Key::None and for any SDL key code cast to Key that has no row.
    return {};
}

// Goes through the aliases too: "esc" matches no earlier row and reaches the "Esc" alias, giving
// Key::Escape. The result is therefore not always spelled the same by KeyName.
std::optional<Key> KeyFromName(std::string_view name) {
    for (const auto& [spelling, value] : kNames)
        if (SameName(spelling, name)) return value;
    return std::nullopt;
}

}  // namespace engine
