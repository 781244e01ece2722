#include "game/effects/RainCameraTrigger.h"

#include "engine/physics/Collider.h"

namespace game {

void RainCameraTrigger::OnTriggerEnter(engine::Collider& other) { Switch(other, false); }

void RainCameraTrigger::OnTriggerExit(engine::Collider& other) { Switch(other, true); }

void RainCameraTrigger::Switch(engine::Collider& other, bool active) {
    if (!other.Object().Root().HasTag("Player")) return;
    for (const auto& handle : objects)
        if (engine::SceneObject* object = handle.Get()) object->SetActive(active);
}

}  // namespace game
