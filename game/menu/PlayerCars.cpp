/*
 * Builds the list of cars the player can choose from JSON and hands it out as a shared, cached
 * asset. FromJson checks each entry and fills its fields through the Read overloads, picked by the
 * type of the target; a field of the wrong kind throws std::invalid_argument naming its place,
 * such as playerCars[2].price. An entry holds only the resource name of its car template, which
 * Template loads when asked.
 */
#include "game/menu/PlayerCars.h"

#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace game {
namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& what) { throw std::invalid_argument(what); }

// A present field must have its own JSON type: nlohmann would turn true into a price of 1 and 2.5 into 2.
void Read(const json& entry, const std::string& where, const char* key, std::string& out) {
    // An absent key leaves the default of SelectablePlayerCars in place; a JSON null is present
    // and not a text, so it fails.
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

bool FitsInt32(const json& value) {
    // nlohmann keeps parsed non-negative numbers as unsigned, so they are tested first: 3000000000
    // is refused here, while -5 goes on to the signed range check.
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
        // A value that is not a text ends up like an unknown name. The match is exact, so "racing"
        // is refused.
        const auto type = it->is_string() ? CarTypeFromName(it->get<std::string>()) : std::nullopt;
        if (!type) Fail(where + "." + key + " must be \"Racing\" or \"Offroad\"");
        out = *type;
    }
}

}  // namespace

std::optional<CarType> CarTypeFromName(std::string_view name) {
    if (name == "Racing") return CarType::Racing;
    if (name == "Offroad") return CarType::Offroad;
    return std::nullopt;
}

std::shared_ptr<const vehicle::CarTemplate> SelectablePlayerCars::Template() const {
    return engine::Resources::Load<vehicle::CarTemplate>(car);
}

std::string SelectablePlayerCars::CarName() const {
    const auto loaded = Template();
    return loaded ? loaded->name : std::string();
}

std::shared_ptr<const PlayerCars> PlayerCars::Instance() {
    static engine::CachedAsset<PlayerCars> cache("PlayerCars");
    return cache.Get();
}

std::shared_ptr<PlayerCars> PlayerCars::FromJson(const json& data) {
    auto catalogue = std::make_shared<PlayerCars>();
    const auto list = data.find("playerCars");
    // A missing list is no error: the catalogue is simply empty.
    if (list == data.end()) return catalogue;
    if (!list->is_array()) Fail("playerCars must be an array");
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string where = "playerCars[" + std::to_string(i) + "]";
        const auto& entry = (*list)[i];
        // Without this check a bare number would yield no fields and be added as a car made of
        // defaults.
        if (!entry.is_object()) Fail(where + " must be an object");
        SelectablePlayerCars car;
        Read(entry, where, "car", car.car);
        Read(entry, where, "price", car.price);
        Read(entry, where, "unlocked", car.unlocked);
        Read(entry, where, "carType", car.carType);
        // JSON order is kept, because selectedPlayerCarIndex picks cars by position.
        catalogue->playerCars.push_back(std::move(car));
    }
    return catalogue;
}

}  // namespace game
