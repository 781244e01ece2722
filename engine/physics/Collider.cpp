/*
 * Ties a collider's registration in the physics world to its enabled state, and finds the body it
 * belongs to.
 */
#include "engine/physics/Collider.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

Collider::Collider() : state(new State) {}

Collider::~Collider() {
    // The world must let go before the state it keeps here is freed.
    if (state->world) state->world->Remove(*this);
    delete state;
}

RigidBody* Collider::AttachedBody() const {
    // Starts at its own object, so the nearest active body wins; disabled ones are passed over.
    for (const SceneObject* object = &Object(); object; object = object->Parent())
        for (RigidBody* body : object->FindComponents<RigidBody>())
            if (body->IsActiveAndEnabled()) return body;
    return nullptr;
}

void Collider::ShapeChanged() { state->shapeChanged = true; }

void Collider::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::Current()) world->Add(*this);
}

void Collider::OnDisable() {
    if (state->world) state->world->Remove(*this);
}

}  // namespace engine
