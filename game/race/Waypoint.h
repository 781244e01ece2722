#pragma once
// A checkpoint: a trigger volume below a WaypointManager. A collider tagged "Player" touching it reports the
// pass to the nearest lap manager above it.

#include "engine/core/Component.h"
#include "engine/physics/PhysicsEvents.h"

namespace game {

class Waypoint : public engine::Component, public engine::TriggerListener {
public:
    /// Only the entering collider's own object is tested for the tag, not its root.
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
