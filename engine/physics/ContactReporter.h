#pragma once
// Private to engine/physics: the collision and trigger events a step found, held by handles until they are
// delivered, and the reporter that hands them to the listener components after the step (PhysicsEvents.h).

#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsEvents.h"

namespace engine {

enum class PendingEventKind { TriggerExit, CollisionExit, TriggerEnter, CollisionEnter };

/// A pair of colliders that began or ceased touching (or overlapping, for a trigger) in the last step, a before b
/// in registration order.
struct PendingEvent {
    PendingEventKind kind = PendingEventKind::CollisionEnter;
    Handle<Collider> a;
    Handle<Collider> b;
    bool aIsTrigger = false;
    Handle<RigidBody> bodyA;  // empty for static scenery and trigger volumes
    Handle<RigidBody> bodyB;
    bool hadBodyA = false;  // a body that is gone by delivery cancels the event
    bool hadBodyB = false;
    Vec3 relativeVelocity{0.0f};         // a's velocity minus b's
    std::vector<ContactPoint> contacts;  // normals from b towards a, deepest first
};

/// One step's events: each list in the order the step found them.
struct PendingEvents {
    std::vector<PendingEvent> exits;
    std::vector<PendingEvent> enters;
};

/// Delivers a step's events, exits first, to both sides' listeners. A listener may destroy anything: an event
/// whose colliders or bodies are gone by its turn is dropped, and so is the rest of one that loses them midway.
class ContactReporter {
public:
    static void Deliver(const PendingEvents& events);
};

}  // namespace engine
