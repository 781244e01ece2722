/*
 * Reads the catalogue of wheel sets from JSON and finds the wheel model behind an entry. FromJson
 * walks the "wheels" array and passes each field to the Read overload for its type, which keeps
 * the default when the key is absent and throws std::invalid_argument, naming the place, when the
 * value does not fit. Models are not loaded while reading: Model asks the resources for one by the
 * entry's wheel text when called.
 */
#include "game/menu/SelectableWheels.h"

#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace game {
namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& what) { throw std::invalid_argument(what); }

// A present field must have its own JSON type: nlohmann would turn true into a price of 1 and 2.5 into 2.
void Read(const json& entry, const std::string& where, const char* key, std::string& out) {
    if (const auto it = entry.find(key); it != entry.end()) {
        if (!it->is_string()) Fail(where + "." + key + " must be a text");
        out = it->get<std::string>();
    }
}

void Read(const json& entry, const std::string& where, const char* key, bool& out) {
    if (const auto it = entry.find(key); it != entry.end()) {
        if (!it->is_boolean()) Fail(where + "." + key + " must be true or false");
        out = it->get<bool>();
    }
}

// The unsigned case comes first because a large unsigned value read as a signed 64-bit number
// would wrap: 18446744073709551615 would become -1 and pass the range check. Floating-point
// values, 2.0 included, are refused.
bool FitsInt32(const json& value) {
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    if (!value.is_number_integer()) return false;
    const auto number = value.get<std::int64_t>();
    return number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max();
}

void Read(const json& entry, const std::string& where, const char* key, std::int32_t& out) {
    if (const auto it = entry.find(key); it != entry.end()) {
        if (!FitsInt32(*it)) Fail(where + "." + key + " must be a 32-bit whole number");
        out = static_cast<std::int32_t>(it->get<std::int64_t>());
    }
}

void Read(const json& entry, const std::string& where, const char* key, CarType& out) {
    if (const auto it = entry.find(key); it != entry.end()) {
        // A value that is no text and an unknown name both end as an empty optional, so one
        // message serves both.
        const auto type = it->is_string() ? CarTypeFromName(it->get<std::string>()) : std::nullopt;
        if (!type) Fail(where + "." + key + " must be \"Racing\" or \"Offroad\"");
        out = *type;
    }
}

}  // namespace

std::shared_ptr<const vehicle::WheelModel> Wheels::Model() const {
    return engine::Resources::Load<vehicle::WheelModel>(wheel);
}

std::string Wheels::WheelName() const {
    const auto loaded = Model();
    return loaded ? loaded->name : std::string();
}

std::shared_ptr<const SelectableWheels> SelectableWheels::Instance() {
    static engine::CachedAsset<SelectableWheels> cache("SelectableWheels");
    return cache.Get();
}

std::shared_ptr<SelectableWheels> SelectableWheels::FromJson(const json& data) {
    auto catalogue = std::make_shared<SelectableWheels>();
    const auto list = data.find("wheels");
    // No list gives an empty catalogue; a list of the wrong type fails.
    if (list == data.end()) return catalogue;
    if (!list->is_array()) Fail("wheels must be an array");
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string where = "wheels[" + std::to_string(i) + "]";
        const auto& entry = (*list)[i];
        if (!entry.is_object()) Fail(where + " must be an object");
        Wheels wheel;
        Read(entry, where, "wheel", wheel.wheel);
        Read(entry, where, "unlocked", wheel.unlocked);
        Read(entry, where, "price", wheel.price);
        Read(entry, where, "carType", wheel.carType);
        // Bad entries throw instead of being skipped, so a position in the catalogue equals the
        // position in the JSON array, which wheel indices kept elsewhere count on.
        catalogue->wheels.push_back(std::move(wheel));
    }
    return catalogue;
}

}  // namespace game
