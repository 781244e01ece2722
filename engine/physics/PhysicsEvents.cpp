/*
 * Looks up the other side's scene object; otherCollider must be set.
 */
#include "engine/physics/PhysicsEvents.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"

namespace engine {

SceneObject& Collision::OtherObject() const { return otherCollider->Object(); }

}  // namespace engine
