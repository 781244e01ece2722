#pragma once
// A covered stretch (a tunnel, a bridge): while the player's car is inside the volume the weather effects listed
// here are switched off, and they come back when it leaves. Every entry and exit of one of the car's colliders
// counts; no count of what is inside is kept.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsEvents.h"

namespace game {

class RainCameraTrigger : public engine::Component, public engine::TriggerListener {
public:
    std::vector<engine::Handle<engine::SceneObject>> objects;  ///< switched off inside, on outside, in this order

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    void Switch(engine::Collider& other, bool active);
};

}  // namespace game
