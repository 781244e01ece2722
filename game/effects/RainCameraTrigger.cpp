/*
 * Switches the listed objects off while the player's car is inside the trigger and on again when
 * its last collider leaves. Enter and exit share the list of colliders inside, so a car with
 * several colliders switches once each way.
 */
#include "game/effects/RainCameraTrigger.h"

#include <algorithm>

#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"

namespace game {

bool RainCameraTrigger::OfThePlayersCar(const engine::Collider& collider) {
    engine::SceneObject& root = const_cast<engine::Collider&>(collider).Object().Root();
    if (!root.HasTag("Player")) return false;
    const vehicle::VehicleController* local = vehicle::VehicleSpawner::PlayerVehicle();
    // Until a player vehicle is known, the tag alone decides.
    return !local || &local->Object() == &root;
}

void RainCameraTrigger::OnTriggerEnter(engine::Collider& other) {
    if (!OfThePlayersCar(other)) return;
    // Destroyed colliders go first, so a size of 1 below means the first live one.
    std::erase_if(inside, [](const engine::Handle<engine::Collider>& c) { return !c.Alive(); });
    const engine::Handle<engine::Collider> entering(&other);
    if (std::find(inside.begin(), inside.end(), entering) != inside.end()) return;
    inside.push_back(entering);
    if (inside.size() == 1) Switch(false);
}

void RainCameraTrigger::OnTriggerExit(engine::Collider& other) {
    const engine::Handle<engine::Collider> leaving(&other);
    const auto before = inside.size();
    std::erase_if(inside, [&](const engine::Handle<engine::Collider>& c) { return c == leaving || !c.Alive(); });
    // An exit with nothing recorded switches nothing.
    if (before > 0 && inside.empty()) Switch(true);
}

void RainCameraTrigger::Switch(bool active) {
    for (const auto& handle : objects)
        if (engine::SceneObject* object = handle.Get()) object->SetActive(active);
}

}  // namespace game
