/*
 * Turns a JSON description of named buttons and axes into an InputMap, holds the built-in
 * bindings, and looks bindings up by name. The loader walks the two sections entry by entry and
 * hands each field to a small reader, which returns a fallback for an absent field and throws for
 * a malformed one. The readers are passed the dotted path of the entry they work on, so an error
 * names the exact place in the input. A map comes either wholly from JSON or wholly from the
 * defaults; the two are not merged.
 */
#include "engine/input/InputMap.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/input/NameMatch.h"

namespace engine {
namespace {

using nlohmann::json;

// Being noreturn lets callers use a value straight after the check that would have failed, with no
// else branch.
[[noreturn]] void Fail(const std::string& path, const std::string& problem) {
    throw std::invalid_argument(path + " " + problem);
}

// The pointer refers into object, so it lives only as long as that JSON does. A field present but
// set to null is still found, so it fails the caller's type check instead of taking the fallback.
const json* Field(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An absent field gives an empty list. Otherwise order and duplicates are kept, and the first bad
// entry throws with its index, as in "buttons.Pause.keys[1]". Parse must return something that
// tests false for an unknown name and dereferences to a Value.
template <class Value, class Parse>
std::vector<Value> ReadNames(const json& object, const char* key, const std::string& where, Parse parse,
                             const char* what) {
    std::vector<Value> values;
    const json* field = Field(object, key);
    if (!field) return values;
    const std::string path = where + "." + key;
    if (!field->is_array()) Fail(path, std::string("must be a list of ") + what + " names");
    for (std::size_t i = 0; i < field->size(); ++i) {
        const json& entry = (*field)[i];
        if (!entry.is_string()) Fail(path + "[" + std::to_string(i) + "]", std::string("must be a ") + what + " name");
        const auto value = parse(entry.get<std::string>());
        if (!value) Fail(path + "[" + std::to_string(i) + "]", "names no " + std::string(what) + ": \"" + entry.get<std::string>() + "\"");
        values.push_back(*value);
    }
    return values;
}

float ReadNumber(const json& object, const char* key, const std::string& where, float fallback, float min, float max) {
    const json* field = Field(object, key);
    if (!field) return fallback;
    const std::string path = where + "." + key;
    if (!field->is_number()) Fail(path, "must be a number");
    const double value = field->get<double>();
    // The check runs on the double, before narrowing to float. NaN needs the isfinite test because
    // both comparisons are false for it. The fallback returned above is not range-checked.
    if (!std::isfinite(value) || value < min || value > max)
        Fail(path, "must lie within " + std::to_string(min) + " .. " + std::to_string(max));
    return static_cast<float>(value);
}

// Strict about type: 0, 1 or "true" throws rather than converting.
bool ReadBool(const json& object, const char* key, const std::string& where, bool fallback) {
    const json* field = Field(object, key);
    if (!field) return fallback;
    if (!field->is_boolean()) Fail(where + "." + key, "must be true or false");
    return field->get<bool>();
}

// Each of the three values falls back on its own, so an entry may set just one and take the others
// from fallback.
DigitalRamp ReadRamp(const json& object, const std::string& where, const DigitalRamp& fallback) {
    DigitalRamp ramp;
    ramp.sensitivity = ReadNumber(object, "sensitivity", where, fallback.sensitivity, 0.0f, 1000.0f);
    ramp.gravity = ReadNumber(object, "gravity", where, fallback.gravity, 0.0f, 1000.0f);
    ramp.snap = ReadBool(object, "snap", where, fallback.snap);
    return ramp;
}

// The file's names of the sources' own ramps, in DigitalSource order.
constexpr std::array<const char*, kDigitalSourceCount> kRampFields{"keyRamp", "padButtonRamp", "touchRamp"};

const json& Section(const json& root, const char* key) {
    // Static because the function returns a reference: a missing section needs an empty object
    // that outlives the call. The caller's loop then simply runs zero times.
    static const json empty = json::object();
    const json* field = Field(root, key);
    if (!field) return empty;
    if (!field->is_object()) Fail(key, "must be an object of named entries");
    return *field;
}

ButtonBinding Button(std::string name, std::vector<Key> keys, std::vector<PadButton> pad) {
    return ButtonBinding{std::move(name), std::move(keys), std::move(pad)};
}

}  // namespace

// Any error throws out of here and the half-built map is dropped, so callers get a complete map or
// none. Both sections are optional. Entries arrive sorted by name, as nlohmann::json stores its
// objects, not in the order they were written.
std::shared_ptr<InputMap> InputMap::FromJson(const json& root) {
    auto map = std::make_shared<InputMap>();
    for (const auto& [name, entry] : Section(root, "buttons").items()) {
        const std::string where = "buttons." + name;
        // Without this check a string or number here would pass as an entry with no fields, since
        // looking up a key in a non-object finds nothing.
        if (!entry.is_object()) Fail(where, "must be an object");
        ButtonBinding binding;
        binding.name = name;
        binding.keys = ReadNames<Key>(entry, "keys", where, KeyFromName, "key");
        binding.padButtons = ReadNames<PadButton>(entry, "pad", where, PadButtonFromName, "controller button");
        map->buttons.push_back(std::move(binding));
    }
    for (const auto& [name, entry] : Section(root, "axes").items()) {
        const std::string where = "axes." + name;
        if (!entry.is_object()) Fail(where, "must be an object");
        AxisBinding axis;
        axis.name = name;
        axis.negativeKeys = ReadNames<Key>(entry, "negative", where, KeyFromName, "key");
        axis.positiveKeys = ReadNames<Key>(entry, "positive", where, KeyFromName, "key");
        axis.negativePadButtons = ReadNames<PadButton>(entry, "negativePad", where, PadButtonFromName, "controller button");
        axis.positivePadButtons = ReadNames<PadButton>(entry, "positivePad", where, PadButtonFromName, "controller button");
        if (const json* padAxis = Field(entry, "padAxis")) {
            if (!padAxis->is_string()) Fail(where + ".padAxis", "must be a controller axis name");
            axis.padAxis = PadAxisFromName(padAxis->get<std::string>());
            if (!axis.padAxis) Fail(where + ".padAxis", "names no controller axis: \"" + padAxis->get<std::string>() + "\"");
        }
        // The binding's own initial values serve as fallbacks here and in the next two reads, so
        // an axis entry needs to name only what it changes.
        axis.invertPadAxis = ReadBool(entry, "invert", where, axis.invertPadAxis);
        axis.deadZone = ReadNumber(entry, "deadZone", where, axis.deadZone, 0.0f, 0.95f);
        // Must come before the loop below, which uses this ramp as its fallback. With
        // "sensitivity": 3 on the axis and "keyRamp": {"gravity": 6}, the keys get sensitivity 3
        // and gravity 6.
        axis.ramp = ReadRamp(entry, where, axis.ramp);
        // The index doubles as the DigitalSource value, so kRampFields must keep that enum's
        // order. A source added without a name there would leave a null pointer to be looked up
        // here.
        for (std::size_t source = 0; source < kRampFields.size(); ++source) {
            const json* own = Field(entry, kRampFields[source]);
            // The source's slot stays as AxisBinding initialised it, rather than being filled with
            // a copy of the axis ramp.
            if (!own) continue;
            const std::string path = where + "." + kRampFields[source];
            if (!own->is_object()) Fail(path, "must be an object");
            axis.sourceRamps[source] = ReadRamp(*own, path, axis.ramp);  // what it leaves out is the axis' own
        }
        map->axes.push_back(std::move(axis));
    }
    return map;
}

// Built once, on the first call, and shared by all later ones, hence the pointer to const.
std::shared_ptr<const InputMap> InputMap::Defaults() {
    static const std::shared_ptr<const InputMap> defaults = [] {
        auto map = std::make_shared<InputMap>();
        // One key or pad button may serve several bindings: Escape is in both Pause and Cancel,
        // and A is Submit here and Throttle among the axes.
        map->buttons = {
            Button("Pause", {Key::Escape, Key::P}, {PadButton::Start}),
            Button("Submit", {Key::Return, Key::KeypadEnter}, {PadButton::A}),
            Button("Cancel", {Key::Escape, Key::Backspace}, {PadButton::B}),
            Button("QuitRace", {Key::Q}, {PadButton::Back}),
            Button("Handbrake", {Key::Space}, {PadButton::X}),
            Button("ChangeCamera", {Key::C}, {PadButton::Y}),
            Button("Reset", {Key::R}, {PadButton::LeftShoulder}),
            Button("ToggleHud", {Key::F1}, {}),
        };
        AxisBinding steer;
        steer.name = "Steer";
        steer.negativeKeys = {Key::Left, Key::A};
        steer.positiveKeys = {Key::Right, Key::D};
        steer.negativePadButtons = {PadButton::DPadLeft};
        steer.positivePadButtons = {PadButton::DPadRight};
        steer.padAxis = PadAxis::LeftX;
        steer.deadZone = 0.15f;
        steer.ramp = {2.5f, 4.0f, true};  // the d-pad: full lock in 0.4 s
        // Keys and on-screen pads: full lock in 0.57 s, so a tenth-of-a-second tap moves the wheels a sixth of
        // the way and a held drift can be trimmed by tapping; back to centre in 0.17 s.
        steer.sourceRamps[static_cast<std::size_t>(DigitalSource::Keys)] = DigitalRamp{1.75f, 6.0f, true};
        steer.sourceRamps[static_cast<std::size_t>(DigitalSource::TouchZones)] = DigitalRamp{1.75f, 6.0f, true};
        // Only the positive side is bound, for this axis and the two after it: they are pedals and
        // a lever, not two-way controls like Steer.
        AxisBinding throttle;
        throttle.name = "Throttle";
        throttle.positiveKeys = {Key::Up, Key::W};
        throttle.positivePadButtons = {PadButton::A};
        throttle.padAxis = PadAxis::RightTrigger;
        throttle.deadZone = 0.05f;
        // Keys and on-screen pads: full in 0.08 s but a quarter second to let off, so tapping the pedal through a
        // drift gives part throttle instead of all or nothing. The trigger and the A button stay direct.
        throttle.sourceRamps[static_cast<std::size_t>(DigitalSource::Keys)] = DigitalRamp{12.0f, 4.0f, true};
        // Set separately from the keys because each source has its own slot. At a gravity of 4 per
        // second, letting go for 0.1 s takes off about 0.4.
        throttle.sourceRamps[static_cast<std::size_t>(DigitalSource::TouchZones)] = DigitalRamp{12.0f, 4.0f, true};
        // Sets no ramp of its own, so it keeps AxisBinding's initial ones for every source.
        AxisBinding brake;
        brake.name = "Brake";
        brake.positiveKeys = {Key::Down, Key::S};
        brake.positivePadButtons = {PadButton::B};
        brake.padAxis = PadAxis::LeftTrigger;
        brake.deadZone = 0.05f;
        // Shares its name, Space and X with the Handbrake button above. The two don't clash,
        // because buttons and axes are searched in separate lists.
        AxisBinding handbrake;
        handbrake.name = "Handbrake";
        handbrake.positiveKeys = {Key::Space};
        handbrake.positivePadButtons = {PadButton::X, PadButton::RightShoulder};
        map->axes = {steer, throttle, brake, handbrake};
        return map;
    }();
    return defaults;
}

// A linear search in which the first match wins, so a later entry whose name SameName also accepts
// is never reached. The pointer refers into the buttons vector: it dangles once the map is gone or
// the vector reallocates. Returns nullptr for an unknown name.
const ButtonBinding* InputMap::FindButton(std::string_view name) const {
    for (const ButtonBinding& button : buttons)
        if (SameName(button.name, name)) return &button;
    return nullptr;
}

// Searches only the axes, under the same first-match and pointer-lifetime rules as FindButton.
const AxisBinding* InputMap::FindAxis(std::string_view name) const {
    for (const AxisBinding& axis : axes)
        if (SameName(axis.name, name)) return &axis;
    return nullptr;
}

}  // namespace engine
