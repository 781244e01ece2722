/*
 * Reads the car list from JSON and looks up each car's template by resource name on request, so
 * the entries hold only names and prices, not loaded templates.
 */
#include "game/catalog/PlayerCars.h"

namespace game {

std::optional<CarType> CarTypeFromName(std::string_view name) {
    for (const auto& spelling : kCarTypeNames)
        if (spelling.name == name) return spelling.value;
    return std::nullopt;
}

std::shared_ptr<const vehicle::CarTemplate> SelectablePlayerCars::Template() const {
    return engine::Resources::Load<vehicle::CarTemplate>(car);
}

std::string SelectablePlayerCars::CarName() const {
    // A failed load gives an empty name, so check for that before building a key such as name +
    // "Owned".
    const auto loaded = Template();
    return loaded ? loaded->name : std::string();
}

std::shared_ptr<const PlayerCars> PlayerCars::Instance() {
    static engine::CachedAsset<PlayerCars> cache("PlayerCars");
    return cache.Get();
}

std::shared_ptr<PlayerCars> PlayerCars::FromJson(const nlohmann::json& data) {
    auto catalogue = std::make_shared<PlayerCars>();
    engine::JsonFields(data).ForEachObject("playerCars", [&](const engine::JsonFields& entry) {
        SelectablePlayerCars car;
        entry.Read("car", car.car);
        entry.Read("price", car.price);
        entry.Read("unlocked", car.unlocked);
        entry.Read("carType", car.carType, kCarTypeNames);
        // Appended in the order read: the third entry gets index 2, the number the save stores.
        catalogue->playerCars.push_back(std::move(car));
    });
    return catalogue;
}

}  // namespace game
