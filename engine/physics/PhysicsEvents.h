#pragma once
// What the physics world reports to components: collisions (with the relative velocity and the contact points)
// and trigger volumes being entered and left. A component receives them by also deriving from the listener.

#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class RigidBody;
class SceneObject;

struct ContactPoint {
    Vec3 point{0.0f};   ///< (m) world position of the contact
    Vec3 normal{0.0f};  ///< unit normal in world space, pointing from the other collider towards this one
    float separation = 0.0f;  ///< (m) negative while penetrating
};

/// One collision as seen from one side. Everything it points to lives at least until the callback returns.
struct Collision {
    Collider* thisCollider = nullptr;   ///< this side's collider that touched
    Collider* otherCollider = nullptr;  ///< the collider that was hit
    RigidBody* otherBody = nullptr;     ///< its rigid body; nullptr for static scenery
    /// (m/s) velocity of this side relative to the other at the deepest contact, in world space; on enter as it was
    /// at the start of the step that found the contact (the approach speed, before the solver stopped it).
    Vec3 relativeVelocity{0.0f};
    /// Contact points of the pair, deepest first; may be empty.
    std::vector<ContactPoint> contacts;

    SceneObject& OtherObject() const;
};

/// Collisions of a body are delivered to every listener component on the body's scene object (for static
/// colliders: on the collider's object), once when a pair of colliders starts touching and once when it parts.
/// Reports arrive after the physics step, exits before enters; a listener may destroy anything. A collider that is
/// disabled or destroyed while touching leaves silently: no exit is reported for its pairs. Kinematic bodies and
/// static scenery do not report touching each other.
class CollisionListener {
public:
    virtual ~CollisionListener() = default;
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
};

/// Trigger overlaps are counted per pair of colliders: each collider of a car enters and leaves a trigger volume
/// on its own. Both sides hear it: listeners on the trigger's object get the entering collider, listeners on the
/// entering collider's body object (or its own object when it has no body) get the trigger collider. A collider is
/// inside while it overlaps the volume. Static scenery is not reported to static volumes, only to volumes that ride
/// on a body; volumes do not report each other, nor the colliders of the body they ride on. A collider disabled or
/// destroyed inside a volume (or a volume disabled around it) leaves silently, without an exit.
class TriggerListener {
public:
    virtual ~TriggerListener() = default;
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
};

}  // namespace engine
