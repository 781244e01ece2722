#pragma once
// A trigger volume where the car must not go: a player car that enters is put back on the first start place,
// and the out-of-bounds achievement is unlocked.

#include "engine/core/Component.h"
#include "engine/physics/PhysicsEvents.h"

namespace game {

class CheckOutOfBounds : public engine::Component, public engine::TriggerListener {
public:
    bool reposition = true;  ///< put the car back on start place 0, at rest

    /// The car is recognised by the "Player" tag on the root of the entering collider's hierarchy.
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
