/*
 * Attaches the components that change a car's paint and wheels, and wires them to the car's body
 * renderer and to DressCar. The car must be dressed first, because the renderer is looked up once,
 * on the "Body" child DressCar makes. A car that already has the component gets it back unchanged.
 */
#include "content/visuals/CarMods.h"

#include "content/visuals/CarVisuals.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"
#include "game/menu/ModApplier.h"
#include "game/online/NetworkedCarLook.h"
#include "kits/vehicle/VehicleController.h"

namespace content {

game::ModApplier& FitModApplier(vehicle::VehicleController& car) {
    engine::SceneObject& root = car.Object();
    if (game::ModApplier* fitted = root.FindComponent<game::ModApplier>()) return *fitted;
    auto& applier = root.AddComponent<game::ModApplier>();
    applier.carController = engine::Handle<vehicle::VehicleController>(&car);
    if (engine::SceneObject* body = root.FindChild("Body"))
        applier.bodyRenderer = engine::Handle<engine::MeshRenderer>(body->FindComponent<engine::MeshRenderer>());
    // New wheels change the meshes and arches, so the car is dressed again; DressCar reuses the
    // body renderer, which keeps the handle above valid.
    applier.onWheelsFitted = [](vehicle::VehicleController& fitted) { DressCar(fitted); };
    return applier;
}

game::NetworkedCarLook& FitNetworkedCarLook(vehicle::VehicleController& car) {
    engine::SceneObject& root = car.Object();
    if (auto* fitted = root.FindComponent<game::NetworkedCarLook>()) return *fitted;
    auto& look = root.AddComponent<game::NetworkedCarLook>();
    if (engine::SceneObject* body = root.FindChild("Body"))
        look.bodyRenderer = engine::Handle<engine::MeshRenderer>(body->FindComponent<engine::MeshRenderer>());
    look.onWheelsFitted = [](vehicle::VehicleController& fitted) { DressCar(fitted); };
    return look;
}

}  // namespace content
