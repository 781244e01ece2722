/*
 * Reads the wheel sets from JSON and fetches a set's model through Resources only when asked, so
 * listing the catalogue loads no models.
 */
#include "game/catalog/SelectableWheels.h"

#include "engine/core/JsonFields.h"

namespace game {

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

std::shared_ptr<SelectableWheels> SelectableWheels::FromJson(const nlohmann::json& data) {
    auto catalogue = std::make_shared<SelectableWheels>();
    engine::JsonFields(data).ForEachObject("wheels", [&](const engine::JsonFields& entry) {
        Wheels wheel;
        entry.Read("wheel", wheel.wheel);
        entry.Read("unlocked", wheel.unlocked);
        entry.Read("price", wheel.price);
        // Shares the car catalogue's spellings, so "Offroad" here matches the same CarType as on a
        // car; without the field the set stays Racing.
        entry.Read("carType", wheel.carType, kCarTypeNames);
        // The position in this list becomes the number in "OwnedWheel" keys.
        catalogue->wheels.push_back(std::move(wheel));
    });
    return catalogue;
}

}  // namespace game
