#include "engine/physics/ContactReporter.h"

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

namespace engine {
namespace {

template <class Listener>
std::vector<Handle<Component>> ListenersOn(SceneObject& object) {
    std::vector<Handle<Component>> found;
    for (Component* component : object.FindComponents<Component>())
        if (dynamic_cast<Listener*>(component)) found.emplace_back(component);
    return found;
}

/// Calls every enabled listener on the object, taken beforehand, as long as `alive` says the event still stands:
/// a listener may destroy the objects involved.
template <class Listener, class Alive, class Call>
void Deliver(SceneObject& object, const Alive& alive, const Call& call) {
    for (const Handle<Component>& handle : ListenersOn<Listener>(object)) {
        if (!alive()) return;
        Component* component = handle.Get();
        if (!component || !component->IsActiveAndEnabled()) continue;
        call(*dynamic_cast<Listener*>(component));
    }
}

/// Whether everything the event names is still there to hear it.
bool Stands(const PendingEvent& event) {
    return event.a.Alive() && event.b.Alive() && (!event.hadBodyA || event.bodyA.Alive()) &&
           (!event.hadBodyB || event.bodyB.Alive());
}

/// Where a collider's listeners sit: on its body's object, or on its own object when it has no body.
SceneObject& ListenerObject(const Handle<Collider>& collider, const Handle<RigidBody>& body) {
    return body ? body->Object() : collider->Object();
}

/// The volume's listeners hear the entering collider, then the entering side's listeners hear the volume.
void DeliverTrigger(const PendingEvent& event) {
    const auto alive = [&event] { return Stands(event); };
    const bool enter = event.kind == PendingEventKind::TriggerEnter;
    const Handle<Collider>& trigger = event.aIsTrigger ? event.a : event.b;
    const Handle<Collider>& other = event.aIsTrigger ? event.b : event.a;
    const Handle<RigidBody>& otherBody = event.aIsTrigger ? event.bodyB : event.bodyA;
    const auto tell = [enter](TriggerListener& listener, Collider& collider) {
        if (enter)
            listener.OnTriggerEnter(collider);
        else
            listener.OnTriggerExit(collider);
    };
    Deliver<TriggerListener>(trigger->Object(), alive, [&](TriggerListener& l) { tell(l, *other); });
    if (!alive()) return;
    Deliver<TriggerListener>(ListenerObject(other, otherBody), alive, [&](TriggerListener& l) { tell(l, *trigger); });
}

/// Side a hears the collision as recorded, then side b with the velocity and the normals turned round.
void DeliverCollision(const PendingEvent& event) {
    const auto alive = [&event] { return Stands(event); };
    const bool enter = event.kind == PendingEventKind::CollisionEnter;
    for (int side = 0; side < 2; ++side) {
        if (!alive()) return;
        const Handle<Collider>& self = side == 0 ? event.a : event.b;
        const Handle<Collider>& other = side == 0 ? event.b : event.a;
        const Handle<RigidBody>& selfBody = side == 0 ? event.bodyA : event.bodyB;
        const Handle<RigidBody>& otherBody = side == 0 ? event.bodyB : event.bodyA;
        Collision collision;
        collision.relativeVelocity = side == 0 ? event.relativeVelocity : -event.relativeVelocity;
        collision.contacts = event.contacts;
        if (side == 1)
            for (ContactPoint& contact : collision.contacts) contact.normal = -contact.normal;
        Deliver<CollisionListener>(ListenerObject(self, selfBody), alive, [&](CollisionListener& listener) {
            collision.thisCollider = self.Get();
            collision.otherCollider = other.Get();
            collision.otherBody = otherBody.Get();
            if (enter)
                listener.OnCollisionEnter(collision);
            else
                listener.OnCollisionExit(collision);
        });
    }
}

}  // namespace

void ContactReporter::Deliver(const PendingEvents& events) {
    for (const std::vector<PendingEvent>* list : {&events.exits, &events.enters})
        for (const PendingEvent& event : *list) {
            if (!Stands(event)) continue;
            if (event.kind == PendingEventKind::TriggerEnter || event.kind == PendingEventKind::TriggerExit)
                DeliverTrigger(event);
            else
                DeliverCollision(event);
        }
}

}  // namespace engine
