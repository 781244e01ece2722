/*
 * Passes velocity, force, sleep and teleport requests on to a Bullet body, with a state record
 * standing in while that body does not exist. Enabling only registers with the current
 * PhysicsWorld; the Bullet body is built when the world synchronizes, so a null state->body is
 * normal right after OnEnable. Until then velocities and the sleep flag are kept in the record,
 * while forces and torques are dropped.
 */
#include "engine/physics/RigidBody.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

RigidBody::RigidBody() : state(new State) {}

RigidBody::~RigidBody() {
    // Must come before the delete: both this check and the world's removal need a live component.
    if (state->world) state->world->Remove(*this);
    delete state;
}

void RigidBody::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::Current()) world->Add(*this);
}

void RigidBody::OnDisable() {
    if (state->world) state->world->Remove(*this);
    Object().ForgetStepPoses();  // drawn where it stays from now on
}

Vec3 RigidBody::LinearVelocity() const {
    return state->body ? FromBullet(state->body->getLinearVelocity()) : state->linearVelocity;
}

void RigidBody::SetLinearVelocity(Vec3 velocity) {
    if (!state->body) {
        state->linearVelocity = velocity;
        return;
    }
    state->body->setLinearVelocity(ToBullet(velocity));
    // Bullet's setter does not wake a sleeping body, so a nonzero velocity would have no effect
    // without this. Setting zero leaves a sleeper asleep.
    if (velocity != Vec3(0.0f)) state->body->activate(true);
}

Vec3 RigidBody::AngularVelocity() const {
    return state->body ? FromBullet(state->body->getAngularVelocity()) : state->angularVelocity;
}

void RigidBody::SetAngularVelocity(Vec3 velocity) {
    if (!state->body) {
        state->angularVelocity = velocity;
        return;
    }
    state->body->setAngularVelocity(ToBullet(velocity));
    if (velocity != Vec3(0.0f)) state->body->activate(true);
}

Vec3 RigidBody::VelocityAtPoint(Vec3 worldPoint) const {
    if (!state->body) {
        // Same rule as Bullet's, v + ω × r. At rest with ω = (0, 0, 2), a point 3 m along x from
        // the centre moves at (0, 6, 0).
        const Vec3 center = Object().Position() + Object().Rotation() * centerOfMassOffset;
        return state->linearVelocity + glm::cross(state->angularVelocity, worldPoint - center);
    }
    // Despite its name, getVelocityInLocalPoint takes an offset from the centre of mass in world
    // axes, so no rotation is undone here.
    const btVector3 relative = ToBullet(worldPoint) - state->body->getCenterOfMassPosition();
    return FromBullet(state->body->getVelocityInLocalPoint(relative));
}

void RigidBody::AddForce(Vec3 force, ForceMode mode) {
    btRigidBody* body = state->body.get();
    if (!body || isKinematic) return;
    switch (mode) {
        case ForceMode::Force: body->applyCentralForce(ToBullet(force)); break;
        case ForceMode::Impulse: body->applyCentralImpulse(ToBullet(force)); break;
        // Summed in the state, apart from Bullet's force total, and needs no mass.
        case ForceMode::Acceleration: state->acceleration += force; break;
        case ForceMode::VelocityChange: body->setLinearVelocity(body->getLinearVelocity() + ToBullet(force)); break;
    }
    body->activate(true);
}

void RigidBody::AddTorque(Vec3 torque, ForceMode mode) {
    btRigidBody* body = state->body.get();
    if (!body || isKinematic) return;
    switch (mode) {
        case ForceMode::Force: body->applyTorque(ToBullet(torque)); break;
        case ForceMode::Impulse: body->applyTorqueImpulse(ToBullet(torque)); break;
        case ForceMode::Acceleration: state->angularAcceleration += torque; break;
        // Adds to the spin directly, bypassing the inertia tensor that the Force and Impulse modes
        // go through.
        case ForceMode::VelocityChange: body->setAngularVelocity(body->getAngularVelocity() + ToBullet(torque)); break;
    }
    body->activate(true);
}

void RigidBody::AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode) {
    btRigidBody* body = state->body.get();
    if (!body || isKinematic) return;
    const btVector3 relative = ToBullet(worldPoint) - body->getCenterOfMassPosition();
    // The mass-free modes scale by the body's mass so that the point still adds its turning part.
    const float massScale = body->getInvMass() > 0.0f ? 1.0f / body->getInvMass() : 0.0f;
    switch (mode) {
        case ForceMode::Force: body->applyForce(ToBullet(force), relative); break;
        case ForceMode::Impulse: body->applyImpulse(ToBullet(force), relative); break;
        // With mass 2 and an acceleration of 3 the force is 6, which Bullet divides by the mass to
        // get 3 again.
        case ForceMode::Acceleration: body->applyForce(ToBullet(force * massScale), relative); break;
        case ForceMode::VelocityChange: body->applyImpulse(ToBullet(force * massScale), relative); break;
    }
    body->activate(true);
}

void RigidBody::Sleep() {
    state->sleeping = true;
    state->linearVelocity = Vec3(0.0f);
    state->angularVelocity = Vec3(0.0f);
    if (btRigidBody* body = state->body.get()) {
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
        body->setActivationState(ISLAND_SLEEPING);
    }
}

void RigidBody::WakeUp() {
    state->sleeping = false;
    if (btRigidBody* body = state->body.get()) body->activate(true);
}

bool RigidBody::IsSleeping() const {
    // Bullet also puts bodies to sleep and wakes them by itself, so its activation state outranks
    // the stored flag.
    if (const btRigidBody* body = state->body.get()) return body->getActivationState() == ISLAND_SLEEPING;
    return state->sleeping;
}

void RigidBody::Teleport(Vec3 position, Quat rotation) {
    SceneObject& object = Object();
    object.SetPose(position, rotation);
    state->lastPosition = object.Position();
    state->lastRotation = object.Rotation();
    if (btRigidBody* body = state->body.get()) {
        // Bullet's frame sits at the centre of mass, not the object's origin. Position (1, 0, 0),
        // offset (0, 1, 0) and a quarter turn about z put it at (0, 0, 0).
        const btTransform frame = ToBullet(position, glm::normalize(rotation)) *
                                  btTransform(btQuaternion::getIdentity(), ToBullet(centerOfMassOffset));
        body->setWorldTransform(frame);
        body->setInterpolationWorldTransform(frame);  // a kinematic body gets no speed from the jump
        state->lastWritten = frame;
        // Refreshes the broadphase box at once, so queries before the next step find the body in
        // its new place. Without a broadphase handle there is no box to update.
        if (state->world && body->getBroadphaseHandle()) state->world->Native().updateSingleAabb(body);
        if (!isKinematic) body->activate(true);
    }
}

btRigidBody* RigidBody::Native() const { return state->body.get(); }

}  // namespace engine
