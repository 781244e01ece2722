#include "game/race/Waypoint.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "game/race/WaypointManager.h"

namespace game {

void Waypoint::OnTriggerEnter(engine::Collider& other) {
    // A hidden checkpoint cannot be touched, even by a report that was already on its way.
    if (!Object().ActiveInHierarchy()) return;
    if (!other.Object().HasTag("Player")) return;
    if (WaypointManager* manager = Object().FindComponentInAncestors<WaypointManager>()) manager->WaypointPassed(*this);
}

}  // namespace game
