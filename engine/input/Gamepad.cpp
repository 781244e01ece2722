/*
 * Translates controller buttons and axes to and from their text names by searching two fixed
 * tables from the front.
 */
#include "engine/input/Gamepad.h"

#include <array>
#include <utility>

#include "engine/input/NameMatch.h"

namespace engine {
namespace {

// The array size comes from the highest button value plus one, 15 entries here. One entry too many
// fails to compile, but one too few would leave a pair with an empty name.
constexpr std::array<std::pair<std::string_view, PadButton>, kPadButtonCount> kButtonNames{{
    {"A", PadButton::A}, {"B", PadButton::B}, {"X", PadButton::X}, {"Y", PadButton::Y},
    {"Back", PadButton::Back}, {"Guide", PadButton::Guide}, {"Start", PadButton::Start},
    {"LeftStick", PadButton::LeftStick}, {"RightStick", PadButton::RightStick},
    {"LeftShoulder", PadButton::LeftShoulder}, {"RightShoulder", PadButton::RightShoulder},
    {"DPadUp", PadButton::DPadUp}, {"DPadDown", PadButton::DPadDown}, {"DPadLeft", PadButton::DPadLeft},
    {"DPadRight", PadButton::DPadRight},
}};

constexpr std::array<std::pair<std::string_view, PadAxis>, kPadAxisCount> kAxisNames{{
    {"LeftX", PadAxis::LeftX}, {"LeftY", PadAxis::LeftY}, {"RightX", PadAxis::RightX},
    {"RightY", PadAxis::RightY}, {"LeftTrigger", PadAxis::LeftTrigger}, {"RightTrigger", PadAxis::RightTrigger},
}};

// A value that is not in the table gives an empty view. The names are string literals, so a
// returned view stays valid for the whole run.
template <class Table, class Value>
std::string_view NameIn(const Table& table, Value value) {
    for (const auto& [name, entry] : table)
        if (entry == value) return name;
    return {};
}

// Value comes first among the template parameters because the arguments cannot reveal it; callers
// spell it out and let Table be deduced.
template <class Value, class Table>
std::optional<Value> ValueIn(const Table& table, std::string_view name) {
    for (const auto& [spelling, entry] : table)
        if (SameName(spelling, name)) return entry;
    return std::nullopt;
}

}  // namespace

std::string_view PadButtonName(PadButton button) { return NameIn(kButtonNames, button); }
std::optional<PadButton> PadButtonFromName(std::string_view name) { return ValueIn<PadButton>(kButtonNames, name); }
std::string_view PadAxisName(PadAxis axis) { return NameIn(kAxisNames, axis); }
std::optional<PadAxis> PadAxisFromName(std::string_view name) { return ValueIn<PadAxis>(kAxisNames, name); }

}  // namespace engine
