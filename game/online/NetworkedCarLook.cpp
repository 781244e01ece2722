/*
 * Dresses another player's car in the paint and wheels its owner published. The owner is found
 * through the NetworkedCar on the same object; the look is applied from the properties already
 * there when the component is enabled, and again when the owner's paint or wheel property changes.
 */
#include "game/online/NetworkedCarLook.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"
#include "game/catalog/SelectableWheels.h"
#include "game/online/CarLook.h"
#include "game/online/NetworkedCar.h"
#include "game/online/RoomService.h"
#include "kits/multiplayer/ProtocolNames.h"
#include "kits/vehicle/VehicleController.h"

namespace game {

std::int32_t NetworkedCarLook::Owner() const {
    const NetworkedCar* car = Object().FindComponent<NetworkedCar>();
    return car ? car->Owner() : 0;
}

void NetworkedCarLook::OnEnable() {
    registration.emplace(*this);
    // Changes made before the registration are not reported to it, so what the owner has already
    // published is fetched here.
    if (const multiplayer::Player* owner = RoomService::Client().FindPlayer(Owner()))
        if (const std::optional<CarLook> look = CarLook::FromProperties(owner->customProperties)) Apply(*look);
}

void NetworkedCarLook::OnPlayerPropertiesChanged(const multiplayer::Player& player, const multiplayer::PropertyTable& changes) {
    if (player.actorNumber != Owner() ||
        !(multiplayer::HasProperty(changes, multiplayer::kCarPaintKey) ||
          multiplayer::HasProperty(changes, multiplayer::kCarWheelKey)))
        return;
    // The whole look, as the owner's properties hold it now.
    if (const std::optional<CarLook> look = CarLook::FromProperties(player.customProperties)) Apply(*look);
}

void NetworkedCarLook::Apply(const CarLook& look) {
    // An index of -1 leaves the wheels alone, and a set already fitted is not fitted again when
    // only the paint changed.
    if (look.wheel >= 0 && look.wheel != fittedWheel) {
        const auto wheels = SelectableWheels::Instance();
        const auto index = static_cast<std::size_t>(look.wheel);
        auto* car = Object().FindComponent<vehicle::VehicleController>();
        if (wheels && index < wheels->wheels.size() && car) {
            if (const auto model = wheels->wheels[index].Model()) {
                car->ReplaceWheelModels(model);
                // Remembered only once the model is on the car, so a set whose model did not load
                // is tried again with the next look.
                fittedWheel = look.wheel;
                if (onWheelsFitted) onWheelsFitted(*car);
            }
        } else {
            engine::Log::Warning("online", "Wheel set " + std::to_string(look.wheel) +
                                               " of another player's car is not in the catalogue; it keeps its own");
        }
    }
    // The paint is applied whatever became of the wheels.
    if (engine::MeshRenderer* body = bodyRenderer.Get()) body->material.baseColor = look.paint;
}

}  // namespace game
