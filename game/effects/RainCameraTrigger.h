#pragma once
// A covered stretch (a tunnel, a bridge): while the player's car is inside the volume the weather effects listed
// here are switched off, and they come back when it has left. The car is this device's player vehicle (its root
// tagged "Player"; another player's car seen here does not put out this player's rain), and it is inside from the
// first of its colliders entering until the last one leaves.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsEvents.h"

namespace game {

class RainCameraTrigger : public engine::Component, public engine::TriggerListener {
public:
    std::vector<engine::Handle<engine::SceneObject>> objects;  ///< switched off inside, on outside, in this order

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    /// Colliders of the player's car inside the volume now.
    std::size_t CollidersInside() const { return inside.size(); }

private:
    static bool OfThePlayersCar(const engine::Collider& collider);
    void Switch(bool active);

    std::vector<engine::Handle<engine::Collider>> inside;
};

}  // namespace game
