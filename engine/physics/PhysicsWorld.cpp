#include "engine/physics/PhysicsWorld.h"

// Sections: filter groups and helpers | the world's state | registration | building bodies and colliders |
// the step (before, Bullet, after) | contact and trigger reports | raycast | state hash.
//
// Reports: every contact point Bullet keeps after a step names its two collision objects and, for a body's
// compound, the child index, which maps back to one Collider. The step hands each point's pair of colliders to
// ContactPairs, which keeps the pairs touching from step to step and turns the difference into pending events;
// ContactReporter delivers them after Bullet has returned, exits first.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactPairs.h"
#include "engine/physics/ContactReporter.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/RigidBody.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "physics";

// Collision filter groups. Rays and objects that kits add with Bullet's defaults are in the default group;
// trigger volumes leave it out of their mask, so a default ray (the raycast vehicle's) passes through them.
constexpr int kGroupDefault = btBroadphaseProxy::DefaultFilter;
constexpr int kGroupStatic = btBroadphaseProxy::StaticFilter;
constexpr int kGroupKinematic = btBroadphaseProxy::KinematicFilter;
constexpr int kGroupTrigger = btBroadphaseProxy::SensorTrigger;  // a trigger volume of static scenery
constexpr int kGroupBody = 0x40;                                  // dynamic bodies
constexpr int kGroupBodyTrigger = 0x80;                           // a trigger volume riding on a body

constexpr int kMaskStatic = kGroupDefault | kGroupBody | kGroupBodyTrigger;
constexpr int kMaskBody = btBroadphaseProxy::AllFilter;
constexpr int kMaskKinematic = kGroupDefault | kGroupBody | kGroupTrigger | kGroupBodyTrigger;
constexpr int kMaskTrigger = kGroupBody | kGroupKinematic;
constexpr int kMaskBodyTrigger = kGroupBody | kGroupKinematic | kGroupStatic;

btTransform Offset(Vec3 offset) { return btTransform(btQuaternion::getIdentity(), ToBullet(offset)); }

/// The frame Bullet simulates a body in: its object's pose moved to the centre of mass.
btTransform BodyFrame(const SceneObject& object, Vec3 centerOfMass) {
    return ToBullet(object.Position(), object.Rotation()) * Offset(centerOfMass);
}

/// Where a collider's shape sits in the world (scale is baked into the shape).
btTransform ColliderFrame(const Collider& collider, Vec3 worldScale) {
    const SceneObject& object = collider.Object();
    return ToBullet(object.Position(), object.Rotation()) * Offset(collider.center * worldScale);
}


bool SameTransform(const btTransform& a, const btTransform& b) {
    return a.getOrigin() == b.getOrigin() && a.getBasis()[0] == b.getBasis()[0] && a.getBasis()[1] == b.getBasis()[1] &&
           a.getBasis()[2] == b.getBasis()[2];
}

float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

// --- The world's state ---------------------------------------------------------------------------------

struct PhysicsWorld::State {
    std::unique_ptr<btDefaultCollisionConfiguration> configuration = std::make_unique<btDefaultCollisionConfiguration>();
    std::unique_ptr<btCollisionDispatcher> dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    std::unique_ptr<btDbvtBroadphase> broadphase = std::make_unique<btDbvtBroadphase>();
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    std::unique_ptr<btDiscreteDynamicsWorld> world = std::make_unique<btDiscreteDynamicsWorld>(
        dispatcher.get(), broadphase.get(), solver.get(), configuration.get());

    std::vector<RigidBody*> bodies;     // registered, in registration order
    std::vector<Collider*> colliders;   // registered, in registration order
    std::uint64_t nextSerial = 0;
    bool structureDirty = false;
    Vec3 appliedGravity{0.0f, -9.81f, 0.0f};
    ContactPairs contactPairs;  // touching or overlapping after the last step
    std::vector<std::pair<int, RigidBody*>> movedBodies;  // AfterStep's, by depth below the root; kept between steps
    // BeforeStep's bodies, in registration order: those it stepped, and those asleep that it left alone, of which
    // AfterStep needs to know only whether the step woke them. Kept between steps for their storage.
    std::vector<RigidBody*> steppedBodies;
    std::vector<RigidBody*> restingBodies;

    // Building
    void SyncStructure(PhysicsWorld& owner);
    RigidBody* OwnerBody(const Collider& collider, PhysicsWorld& owner) const;
    void Detach(Collider& collider);
    void BuildOwnObject(Collider& collider);
    void RebuildCompound(RigidBody& body);
    void ApplyMass(RigidBody& body);
    void AddBodyToWorld(RigidBody& body);
    void ApplySettings(RigidBody& body, Vec3 gravity);
    /// True for a sleeping body whose object, settings and forces nobody changed since the last step.
    bool Untouched(const RigidBody& body, Vec3 worldGravity) const;

    // Stepping
    void BeforeStep(Vec3 gravity, float dt);
    void AfterStep();
    /// Hands the contact points Bullet kept to the pairs, then delivers the enters and exits they found.
    void Report();

    /// The collider a contact point or ray hit on `object` belongs to; for a body, its compound child `index`.
    static Collider* Resolve(const btCollisionObject* object, int index, const btVector3& localPoint);
    static Collider* ChildCollider(const RigidBody::State& body, int index, const btVector3& localPoint);
    /// Whether nothing between a child collider's object and its body's moved, turned, scaled or changed parent
    /// since its place on the body was last worked out: a car's cabin stays where it was put as the car drives.
    static bool StillPlaced(const Collider& collider, const SceneObject& bodyObject);
    static void RecordPlacement(const Collider& collider, const SceneObject& bodyObject);
    /// Per-collider friction and bounce: Bullet would take the body's, and a compound has only one.
    static bool CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int partId0, int index0,
                                 const btCollisionObjectWrapper* wrap1, int partId1, int index1);
};

Collider* PhysicsWorld::State::Resolve(const btCollisionObject* object, int index, const btVector3& localPoint) {
    if (!object) return nullptr;
    if (object->getUserIndex() == kKindCollider) return static_cast<Collider*>(object->getUserPointer());
    if (object->getUserIndex() == kKindBody)
        return ChildCollider(*static_cast<const RigidBody*>(object->getUserPointer())->state, index, localPoint);
    return nullptr;
}

// A point whose child index Bullet left unset falls to the nearest child.
Collider* PhysicsWorld::State::ChildCollider(const RigidBody::State& body, int index, const btVector3& localPoint) {
    if (index >= 0 && index < static_cast<int>(body.children.size())) return body.children[index];
    if (!body.compound || body.children.empty()) return nullptr;
    int best = -1;
    btScalar bestDistance = BT_LARGE_FLOAT;
    for (int i = 0; i < body.compound->getNumChildShapes(); ++i) {
        btVector3 low, high;
        body.compound->getChildShape(i)->getAabb(body.compound->getChildTransform(i), low, high);
        const btVector3 nearest(btClamped(localPoint.x(), low.x(), high.x()), btClamped(localPoint.y(), low.y(), high.y()),
                                btClamped(localPoint.z(), low.z(), high.z()));
        const btScalar distance = (nearest - localPoint).length2();
        if (distance < bestDistance) bestDistance = distance, best = i;
    }
    return best >= 0 && best < static_cast<int>(body.children.size()) ? body.children[best] : nullptr;
}

bool PhysicsWorld::State::StillPlaced(const Collider& collider, const SceneObject& bodyObject) {
    const auto& placed = collider.state->placedFrom;
    std::size_t i = 0;
    for (const SceneObject* object = &collider.Object(); object && object != &bodyObject; object = object->Parent(), ++i)
        if (i == placed.size() || placed[i].first != object || placed[i].second != object->LocalVersion()) return false;
    return i == placed.size() && !placed.empty();
}

void PhysicsWorld::State::RecordPlacement(const Collider& collider, const SceneObject& bodyObject) {
    auto& placed = collider.state->placedFrom;
    placed.clear();
    for (const SceneObject* object = &collider.Object(); object && object != &bodyObject; object = object->Parent())
        placed.emplace_back(object, object->LocalVersion());
}

bool PhysicsWorld::State::CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                                           const btCollisionObjectWrapper* wrap1, int partId1, int index1) {
    // Contacts with a mesh (always the second object against a convex shape) take the face's normal near the
    // edges inside the mesh, so things slide over the road's seams.
    btAdjustInternalEdgeContacts(point, wrap1, wrap0, partId1, index1);
    const Collider* a = Resolve(wrap0->getCollisionObject(), index0, point.m_localPointA);
    const Collider* b = Resolve(wrap1->getCollisionObject(), index1, point.m_localPointB);
    if (a && b) {
        point.m_combinedFriction = 0.5f * (a->friction + b->friction);
        point.m_combinedRestitution = 0.5f * (a->restitution + b->restitution);
    }
    return true;
}

// --- Construction --------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Runtime& owner) : RuntimeSystem(owner), state(std::make_unique<State>()), runtime(owner) {
    assert(owner.FindSystem<PhysicsWorld>() == this && "one physics world per runtime");
    state->world->setGravity(ToBullet(gravity));
    state->appliedGravity = gravity;
    // Bullet refreshes the bounds of every object each step unless told otherwise; a track's hundreds of static
    // walls never move by themselves, and BeforeStep refreshes the ones that code moved.
    state->world->setForceUpdateAllAabbs(false);
    // A car meeting a wall at speed sinks a step's travel into it. Push every penetration out by moving the body,
    // not by giving it speed (Bullet's default for shallow ones), so a hit without restitution does not bounce.
    state->world->getSolverInfo().m_splitImpulse = 1;
    state->world->getSolverInfo().m_splitImpulsePenetrationThreshold = 0.0f;
    // Bullet has one contact callback for the process. Ours only reads the two colliders it is handed, so
    // every world in the process shares it and it stays installed.
    gContactAddedCallback = &State::CombineMaterials;

    // Bodies and colliders enabled before the world existed join it now.
    for (Scene* scene : {&runtime.ActiveScene(), &runtime.PersistentScene()})
        for (SceneObject* object : scene->Objects(Inactive::Skip)) {
            for (RigidBody* body : object->FindComponents<RigidBody>())
                if (body->Enabled()) Add(*body);
            for (Collider* collider : object->FindComponents<Collider>())
                if (collider->Enabled()) Add(*collider);
        }
}

PhysicsWorld::~PhysicsWorld() {
    while (!state->colliders.empty()) Remove(*state->colliders.back());
    while (!state->bodies.empty()) Remove(*state->bodies.back());
}

PhysicsWorld* PhysicsWorld::Current() {
    return Runtime::HasCurrent() ? Runtime::Current().FindSystem<PhysicsWorld>() : nullptr;
}

btDiscreteDynamicsWorld& PhysicsWorld::Native() { return *state->world; }

// --- Registration --------------------------------------------------------------------------------------

void PhysicsWorld::Add(RigidBody& body) {
    RigidBody::State& s = *body.state;
    if (s.world == this) return;
    if (s.world) s.world->Remove(body);
    s.world = this;
    s.serial = ++state->nextSerial;
    s.compound = std::make_unique<btCompoundShape>();
    s.shapes.clear();
    s.children.clear();
    s.dirty = true;
    s.built = false;

    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, s.compound.get());
    s.body = std::make_unique<btRigidBody>(info);
    s.body->setUserIndex(kKindBody);
    s.body->setUserPointer(&body);
    s.body->setFlags(s.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    s.body->setCollisionFlags(s.body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    const btTransform frame = BodyFrame(body.Object(), body.centerOfMassOffset);
    s.body->setWorldTransform(frame);
    s.body->setInterpolationWorldTransform(frame);
    s.lastWritten = frame;
    s.lastPosition = body.Object().Position();
    s.lastRotation = body.Object().Rotation();
    s.builtScale = body.Object().WorldScale();
    s.appliedCenterOfMass = body.centerOfMassOffset;
    s.appliedMass = -1.0f;  // forces ApplySettings to set everything
    s.appliedLinearDamping = -1.0f;
    state->ApplySettings(body, gravity);
    s.body->setLinearVelocity(ToBullet(s.linearVelocity));
    s.body->setAngularVelocity(ToBullet(s.angularVelocity));
    state->AddBodyToWorld(body);
    if (s.sleeping) s.body->setActivationState(ISLAND_SLEEPING);

    state->bodies.push_back(&body);
    state->structureDirty = true;
}

void PhysicsWorld::Remove(RigidBody& body) {
    RigidBody::State& s = *body.state;
    if (s.world != this) return;
    if (s.body) {
        s.linearVelocity = FromBullet(s.body->getLinearVelocity());
        s.angularVelocity = FromBullet(s.body->getAngularVelocity());
        s.sleeping = s.body->getActivationState() == ISLAND_SLEEPING;
        state->world->removeRigidBody(s.body.get());
    }
    // Its colliders stay registered; the next build makes them static or gives them to a body above.
    for (Collider* collider : state->colliders) {
        Collider::State& c = *collider->state;
        if (c.body != &body) continue;
        if (c.role == Collider::State::Role::Trigger) state->Detach(*collider);  // rebuilt in its new filter group
        c.role = Collider::State::Role::None;
        c.body = nullptr;
        c.childIndex = -1;
    }
    s.body.reset();
    s.compound.reset();
    s.shapes.clear();
    s.children.clear();
    s.world = nullptr;
    std::erase(state->bodies, &body);
    state->structureDirty = true;
}

void PhysicsWorld::Add(Collider& collider) {
    Collider::State& s = *collider.state;
    if (s.world == this) return;
    if (s.world) s.world->Remove(collider);
    s.world = this;
    s.serial = ++state->nextSerial;
    s.role = Collider::State::Role::None;
    s.body = nullptr;
    s.childIndex = -1;
    state->colliders.push_back(&collider);
    state->structureDirty = true;
}

void PhysicsWorld::Remove(Collider& collider) {
    Collider::State& s = *collider.state;
    if (s.world != this) return;
    state->Detach(collider);
    state->contactPairs.Drop(s.serial);
    s.world = nullptr;
    s.role = Collider::State::Role::None;
    std::erase(state->colliders, &collider);
    state->structureDirty = true;
}

// --- Building bodies and colliders ---------------------------------------------------------------------

RigidBody* PhysicsWorld::State::OwnerBody(const Collider& collider, PhysicsWorld& owner) const {
    for (const SceneObject* object = &collider.Object(); object; object = object->Parent())
        for (RigidBody* body : object->FindComponents<RigidBody>())
            if (body->state->world == &owner) return body;
    return nullptr;
}

void PhysicsWorld::State::Detach(Collider& collider) {
    Collider::State& s = *collider.state;
    if (s.role == Collider::State::Role::Child && s.body) {
        // The shape stays in the compound (owned by the body) until the body is rebuilt before the next step.
        RigidBody::State& body = *s.body->state;
        if (s.childIndex >= 0 && s.childIndex < static_cast<int>(body.children.size())) body.children[s.childIndex] = nullptr;
        body.dirty = true;
    }
    if (s.object) {
        world->removeCollisionObject(s.object.get());
        s.object.reset();
        s.shape.reset();
    }
    s.body = nullptr;
    s.childIndex = -1;
    s.role = Collider::State::Role::None;
}

void PhysicsWorld::State::SyncStructure(PhysicsWorld& owner) {
    if (!structureDirty) return;
    structureDirty = false;
    using Role = Collider::State::Role;
    for (Collider* collider : colliders) {
        Collider::State& s = *collider->state;
        RigidBody* body = OwnerBody(*collider, owner);
        const Role role = collider->isTrigger ? Role::Trigger : body ? Role::Child : Role::Static;
        if (s.role == role && s.body == body) continue;
        Detach(*collider);
        s.role = role;
        s.body = body;
        s.builtTrigger = collider->isTrigger;
        if (role == Role::Child)
            body->state->dirty = true;
        else
            BuildOwnObject(*collider);
    }
}

void PhysicsWorld::State::BuildOwnObject(Collider& collider) {
    Collider::State& s = *collider.state;
    if (s.object) {
        world->removeCollisionObject(s.object.get());
        s.object.reset();
    }
    s.shape.reset();
    const Vec3 scale = collider.Object().WorldScale();
    s.builtScale = scale;
    s.builtCenter = collider.center;
    s.builtTrigger = collider.isTrigger;
    s.shapeChanged = false;
    s.lastPosition = collider.Object().Position();
    s.lastRotation = collider.Object().Rotation();
    s.shape = collider.BuildShape(scale);
    if (!s.shape) {
        if (!s.warned) Log::Warning(kTag, "Collider on " + collider.Object().Name() + " has no usable shape");
        s.warned = true;
        return;
    }
    const btTransform frame = ColliderFrame(collider, scale);
    if (s.role == Collider::State::Role::Trigger) {
        s.object = std::make_unique<btCollisionObject>();
        s.object->setCollisionShape(s.shape.get());
        s.object->setCollisionFlags(s.object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        s.object->forceActivationState(DISABLE_DEACTIVATION);
        s.object->setWorldTransform(frame);
        s.object->setUserIndex(kKindCollider);
        s.object->setUserPointer(&collider);
        const bool onBody = s.body != nullptr;
        world->addCollisionObject(s.object.get(), onBody ? kGroupBodyTrigger : kGroupTrigger,
                                  onBody ? kMaskBodyTrigger : kMaskTrigger);
    } else {
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, s.shape.get());
        info.m_startWorldTransform = frame;
        info.m_friction = collider.friction;
        info.m_restitution = collider.restitution;
        auto body = std::make_unique<btRigidBody>(info);
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        body->setUserIndex(kKindCollider);
        body->setUserPointer(&collider);
        world->addRigidBody(body.get(), kGroupStatic, kMaskStatic);
        s.object = std::move(body);
    }
}

void PhysicsWorld::State::RebuildCompound(RigidBody& body) {
    RigidBody::State& s = *body.state;
    SceneObject& object = body.Object();
    const btTransform frame = BodyFrame(object, body.centerOfMassOffset);
    const btTransform toBody = frame.inverse();

    auto compound = std::make_unique<btCompoundShape>();
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<Collider*> children;
    for (Collider* collider : colliders) {
        Collider::State& c = *collider->state;
        if (c.role != Collider::State::Role::Child || c.body != &body) continue;
        c.childIndex = -1;
        const Vec3 scale = collider->Object().WorldScale();
        c.builtScale = scale;
        c.builtCenter = collider->center;
        c.builtTrigger = false;
        c.shapeChanged = false;
        if (dynamic_cast<const MeshCollider*>(collider) && !body.isKinematic) {
            if (!c.warned) Log::Warning(kTag, "A mesh collider cannot be part of the moving body " + object.Name());
            c.warned = true;
            continue;
        }
        std::unique_ptr<btCollisionShape> shape = collider->BuildShape(scale);
        if (!shape) {
            if (!c.warned) Log::Warning(kTag, "Collider on " + collider->Object().Name() + " has no usable shape");
            c.warned = true;
            continue;
        }
        c.childTransform = toBody * ColliderFrame(*collider, scale);
        RecordPlacement(*collider, object);
        c.childIndex = static_cast<int>(children.size());
        compound->addChildShape(c.childTransform, shape.get());
        shapes.push_back(std::move(shape));
        children.push_back(collider);
    }

    // A body put to sleep before its first build (a prop resting until hit) stays asleep; a body whose shape
    // changes later wakes, as it may have lost what it rested on.
    const bool keepSleeping = !s.built && s.body->getActivationState() == ISLAND_SLEEPING;
    s.built = true;
    world->removeRigidBody(s.body.get());
    s.body->setCollisionShape(compound.get());
    std::swap(s.compound, compound);  // the old compound and shapes go at the end of this scope
    std::swap(s.shapes, shapes);
    s.children = std::move(children);
    s.childrenElsewhere = std::any_of(s.children.begin(), s.children.end(),
                                      [&object](const Collider* child) { return &child->Object() != &object; });
    s.builtScale = object.WorldScale();
    s.appliedCenterOfMass = body.centerOfMassOffset;
    s.dirty = false;
    ApplyMass(body);
    AddBodyToWorld(body);
    if (keepSleeping)
        s.body->setActivationState(ISLAND_SLEEPING);
    else if (!body.isKinematic)
        s.body->activate(true);
}

void PhysicsWorld::State::ApplyMass(RigidBody& body) {
    RigidBody::State& s = *body.state;
    if (body.isKinematic) {
        s.body->setMassProps(0.0f, btVector3(0, 0, 0));
    } else {
        float mass = body.mass;
        if (!(mass > 0.0f) || !std::isfinite(mass)) {
            if (!s.warnedMass) Log::Warning(kTag, "Rigid body on " + body.Object().Name() + " needs a mass above 0; using 1 kg");
            s.warnedMass = true;
            mass = 1.0f;
        }
        btVector3 inertia(0, 0, 0);
        if (s.compound->getNumChildShapes() > 0) s.compound->calculateLocalInertia(mass, inertia);
        s.body->setMassProps(mass, inertia);
    }
    s.body->updateInertiaTensor();
    s.appliedMass = body.mass;
}

void PhysicsWorld::State::AddBodyToWorld(RigidBody& body) {
    RigidBody::State& s = *body.state;
    int flags = s.body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (body.isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    s.body->setCollisionFlags(flags);
    // Kinematic bodies never sleep; a kit may keep a dynamic body awake the same way, which a rebuild keeps.
    if (body.isKinematic)
        s.body->forceActivationState(DISABLE_DEACTIVATION);
    else if (s.appliedKinematic && s.body->getActivationState() == DISABLE_DEACTIVATION)
        s.body->forceActivationState(ACTIVE_TAG);
    s.appliedKinematic = body.isKinematic;
    world->addRigidBody(s.body.get(), body.isKinematic ? kGroupKinematic : kGroupBody,
                        body.isKinematic ? kMaskKinematic : kMaskBody);
}

void PhysicsWorld::State::ApplySettings(RigidBody& body, Vec3 worldGravity) {
    RigidBody::State& s = *body.state;
    btRigidBody& native = *s.body;
    if (body.isKinematic != s.appliedKinematic && native.getBroadphaseHandle()) {
        world->removeRigidBody(&native);
        ApplyMass(body);
        AddBodyToWorld(body);
        if (!body.isKinematic) native.activate(true);
    } else if (body.mass != s.appliedMass || body.isKinematic != s.appliedKinematic) {
        ApplyMass(body);
        s.appliedKinematic = body.isKinematic;
    }
    if (body.useGravity != s.appliedUseGravity || worldGravity != s.appliedGravity || s.appliedLinearDamping < 0.0f) {
        native.setGravity(body.useGravity ? ToBullet(worldGravity) : btVector3(0, 0, 0));
        s.appliedUseGravity = body.useGravity;
        s.appliedGravity = worldGravity;
    }
    if (body.linearDamping != s.appliedLinearDamping || body.angularDamping != s.appliedAngularDamping) {
        // Bullet's damping is the fraction of speed lost per second, not a rate; convert so that a rate of
        // d per second loses 1 - e^-d each second.
        const float linear = std::max(0.0f, FiniteOr(body.linearDamping, 0.0f));
        const float angular = std::max(0.0f, FiniteOr(body.angularDamping, 0.0f));
        native.setDamping(1.0f - std::exp(-linear), 1.0f - std::exp(-angular));
        s.appliedLinearDamping = body.linearDamping;
        s.appliedAngularDamping = body.angularDamping;
    }
}

void PhysicsWorld::Synchronize() { state->SyncStructure(*this); }

// --- The step ------------------------------------------------------------------------------------------

void PhysicsWorld::FixedStep(float fixedDelta) {
    if (!(fixedDelta > 0.0f)) return;
    if (gravity != state->appliedGravity) state->world->setGravity(ToBullet(gravity));
    for (Collider* collider : state->colliders)
        if (collider->isTrigger != collider->state->builtTrigger) state->structureDirty = true;
    state->SyncStructure(*this);
    state->BeforeStep(gravity, fixedDelta);
    state->appliedGravity = gravity;
    state->world->stepSimulation(fixedDelta, 0);
    state->AfterStep();
    state->Report();
}

void PhysicsWorld::State::BeforeStep(Vec3 worldGravity, float dt) {
    using Role = Collider::State::Role;
    // Static scenery and trigger volumes follow objects that code moved or resized.
    for (Collider* collider : colliders) {
        Collider::State& s = *collider->state;
        // Most colliders are scenery that never moves: one look at the object's transform version settles it.
        const std::uint64_t version = collider->Object().TransformVersion();
        if (version == s.seenVersion && !s.shapeChanged && collider->center == s.builtCenter && s.role != Role::None) continue;
        s.seenVersion = version;
        if (s.role == Role::Child) {
            // Its world scale is the body's (which the body checks) times the scales on the way down to it.
            if (s.body && !s.shapeChanged && collider->center == s.builtCenter && StillPlaced(*collider, s.body->Object()))
                continue;
            if (s.body && (s.shapeChanged || collider->center != s.builtCenter ||
                           collider->Object().WorldScale() != s.builtScale))
                s.body->state->dirty = true;
            continue;
        }
        if (s.role == Role::None) continue;
        const SceneObject& object = collider->Object();
        const Vec3 scale = object.WorldScale();
        if (s.shapeChanged || scale != s.builtScale || collider->center != s.builtCenter) {
            BuildOwnObject(*collider);
            continue;
        }
        if (!s.object) continue;
        const Vec3 position = object.Position();
        const Quat rotation = object.Rotation();
        if (position != s.lastPosition || rotation != s.lastRotation) {
            s.lastPosition = position;
            s.lastRotation = rotation;
            s.object->setWorldTransform(ToBullet(position, rotation) * Offset(collider->center * scale));
            world->updateSingleAabb(s.object.get());
        }
    }

    steppedBodies.clear();
    restingBodies.clear();
    for (RigidBody* body : bodies) {
        RigidBody::State& s = *body->state;
        SceneObject& object = body->Object();
        if (Untouched(*body, worldGravity)) {  // asleep and left alone: Bullet keeps it where it is
            s.stepLinear = s.body->getLinearVelocity();
            s.stepAngular = s.body->getAngularVelocity();
            restingBodies.push_back(body);
            continue;
        }
        steppedBodies.push_back(body);
        ApplySettings(*body, worldGravity);
        if (object.WorldScale() != s.builtScale || body->centerOfMassOffset != s.appliedCenterOfMass) s.dirty = true;
        if (s.dirty) RebuildCompound(*body);

        btRigidBody& native = *s.body;
        const Vec3 position = object.Position();
        const Quat rotation = object.Rotation();
        const bool moved = position != s.lastPosition || rotation != s.lastRotation;
        if (body->isKinematic) {
            // Kinematic bodies follow their objects; Bullet derives their velocity from the move.
            object.ForgetStepPoses();  // drawn where code puts it
            const btTransform target = ToBullet(position, rotation) * Offset(body->centerOfMassOffset);
            btVector3 linear, angular;
            btTransformUtil::calculateVelocity(native.getInterpolationWorldTransform(), target, dt, linear, angular);
            native.setWorldTransform(target);
            s.stepLinear = linear;
            s.stepAngular = angular;
        } else {
            object.BeginStepPose();  // frames until the next step draw it blended from here to where this step leaves it
            if (moved) {
                const btTransform target = ToBullet(position, rotation) * Offset(body->centerOfMassOffset);
                native.setWorldTransform(target);
                native.setInterpolationWorldTransform(target);
                s.lastWritten = target;
                native.activate(true);
            }
            if (s.acceleration != Vec3(0.0f))
                native.setLinearVelocity(native.getLinearVelocity() + ToBullet(s.acceleration * dt));
            if (s.angularAcceleration != Vec3(0.0f))
                native.setAngularVelocity(native.getAngularVelocity() + ToBullet(s.angularAcceleration * dt));
            s.stepLinear = native.getLinearVelocity();
            s.stepAngular = native.getAngularVelocity();
        }
        s.acceleration = Vec3(0.0f);
        s.angularAcceleration = Vec3(0.0f);
        s.lastPosition = position;
        s.lastRotation = rotation;

        // Colliders on child objects that code moved relative to the body (the body moving them along is no move).
        bool childMoved = false;
        const btTransform toBody = ToBullet(position, rotation) * Offset(body->centerOfMassOffset);
        const btTransform inverse = toBody.inverse();
        for (std::size_t i = 0; i < s.children.size(); ++i) {
            Collider* collider = s.children[i];
            if (!collider || &collider->Object() == &object || StillPlaced(*collider, object)) continue;
            RecordPlacement(*collider, object);
            const btTransform child = inverse * ColliderFrame(*collider, collider->state->builtScale);
            if (!SameTransform(child, collider->state->childTransform)) {
                collider->state->childTransform = child;
                s.compound->updateChildTransform(static_cast<int>(i), child, false);
                childMoved = true;
            }
        }
        if (childMoved) {
            s.compound->recalculateLocalAabb();
            world->updateSingleAabb(&native);
            if (!body->isKinematic) native.activate(true);
        }
        s.stepCenter = native.getCenterOfMassPosition();
        s.seenVersion = object.TransformVersion();
    }
}

bool PhysicsWorld::State::Untouched(const RigidBody& body, Vec3 worldGravity) const {
    const RigidBody::State& s = *body.state;
    if (body.isKinematic || s.body->isActive() || s.dirty || body.Object().TransformVersion() != s.seenVersion)
        return false;
    if (s.acceleration != Vec3(0.0f) || s.angularAcceleration != Vec3(0.0f)) return false;
    if (body.mass != s.appliedMass || body.isKinematic != s.appliedKinematic || body.useGravity != s.appliedUseGravity ||
        worldGravity != s.appliedGravity || body.linearDamping != s.appliedLinearDamping ||
        body.angularDamping != s.appliedAngularDamping || body.centerOfMassOffset != s.appliedCenterOfMass)
        return false;
    // A collider on a child object may have been moved by code; the body's own version does not show that.
    if (s.childrenElsewhere)
        for (const Collider* child : s.children)
            if (child && &child->Object() != &body.Object() && !StillPlaced(*child, body.Object())) return false;
    return true;
}

void PhysicsWorld::State::AfterStep() {
    // Parents before children, so a child body's own pose is the last word on its object.
    std::vector<std::pair<int, RigidBody*>>& order = movedBodies;
    order.clear();
    // A body left resting may have been woken by the step (an awake body ran into it): it is looked at as the
    // stepped ones are. The rest of them Bullet left where they were, and their drawn poses stand.
    std::erase_if(restingBodies, [](const RigidBody* body) { return !body->state->body->isActive(); });
    for (const std::vector<RigidBody*>* list : {&steppedBodies, &restingBodies})
        for (RigidBody* body : *list) {
            // Bullet moves only active bodies, and puts an island to sleep before it integrates, so a sleeping
            // body is where it was last written.
            if (body->isKinematic || !body->state->body->isActive()) continue;
            const btTransform& pose = body->state->body->getWorldTransform();
            if (SameTransform(pose, body->state->lastWritten)) continue;
            int depth = 0;
            for (const SceneObject* parent = body->Object().Parent(); parent; parent = parent->Parent()) ++depth;
            order.emplace_back(depth, body);
        }
    const auto shallower = [](const auto& x, const auto& y) { return x.first < y.first; };
    if (!std::is_sorted(order.begin(), order.end(), shallower)) std::stable_sort(order.begin(), order.end(), shallower);
    for (const auto& [depth, body] : order) {
        RigidBody::State& s = *body->state;
        const btTransform pose = s.body->getWorldTransform();
        s.lastWritten = pose;
        const btQuaternion rotation = pose.getRotation();
        const btVector3 origin = pose.getOrigin() - quatRotate(rotation, ToBullet(body->centerOfMassOffset));
        body->Object().SetPose(FromBullet(origin), FromBullet(rotation));
    }
    for (const auto& [depth, body] : order) {
        body->state->lastPosition = body->Object().Position();
        body->state->lastRotation = body->Object().Rotation();
    }
    for (const std::vector<RigidBody*>* list : {&steppedBodies, &restingBodies})
        for (RigidBody* body : *list)
            if (!body->isKinematic) body->Object().EndStepPose();
}

// --- Contact and trigger reports -----------------------------------------------------------------------

void PhysicsWorld::State::Report() {
    contactPairs.BeginStep();
    const int manifolds = dispatcher->getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        const btCollisionObject* object0 = manifold->getBody0();
        const btCollisionObject* object1 = manifold->getBody1();
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            Collider* c0 = Resolve(object0, point.m_index0, point.m_localPointA);
            Collider* c1 = Resolve(object1, point.m_index1, point.m_localPointB);
            if (c0 && c1) contactPairs.Add(*c0, *c1, point);
        }
    }
    PendingEvents events;
    contactPairs.FindChanges(events);
    ContactReporter::Deliver(events);
}

// --- Raycast -------------------------------------------------------------------------------------------

namespace {

struct LayerRayCallback : btCollisionWorld::ClosestRayResultCallback {
    LayerRayCallback(const btVector3& from, const btVector3& to, unsigned mask,
                     Collider* (*resolve)(const btCollisionObject*, int, const btVector3&))
        : ClosestRayResultCallback(from, to), layerMask(mask), resolveCollider(resolve) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const int kind = object->getUserIndex();
        return (kind == kKindBody || kind == kKindCollider) && ClosestRayResultCallback::needsCollision(proxy);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        const btCollisionObject* object = result.m_collisionObject;
        const int child = result.m_localShapeInfo && object->getUserIndex() == kKindBody ? result.m_localShapeInfo->m_triangleIndex : -1;
        const btVector3 at = m_rayFromWorld.lerp(m_rayToWorld, result.m_hitFraction);
        Collider* collider = resolveCollider(object, child, object->getWorldTransform().invXform(at));
        if (!collider || collider->isTrigger) return m_closestHitFraction;
        const int layer = collider->Object().Layer();
        if (layer < 0 || layer >= 32 || !(layerMask & (1u << layer))) return m_closestHitFraction;
        hit = collider;
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    unsigned layerMask;
    Collider* (*resolveCollider)(const btCollisionObject*, int, const btVector3&);
    Collider* hit = nullptr;
};

}  // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 from, Vec3 to, unsigned layerMask) const {
    state->SyncStructure(const_cast<PhysicsWorld&>(*this));
    const btVector3 start = ToBullet(from);
    const btVector3 end = ToBullet(to);
    if (start == end) return std::nullopt;
    LayerRayCallback callback(start, end, layerMask, &State::Resolve);
    state->world->rayTest(start, end, callback);
    if (!callback.hasHit() || !callback.hit) return std::nullopt;
    RaycastHit hit;
    hit.point = FromBullet(callback.m_hitPointWorld);
    hit.normal = FromBullet(callback.m_hitNormalWorld.normalized());
    hit.distance = glm::length(hit.point - from);
    hit.collider = callback.hit;
    return hit;
}

// --- State hash ------------------------------------------------------------------------------------------

std::uint64_t PhysicsWorld::StateHash() const {
    state->SyncStructure(const_cast<PhysicsWorld&>(*this));  // bodies added since the last step count too
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](btScalar value) {
        unsigned char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        for (const unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    };
    const btCollisionObjectArray& objects = state->world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        const btRigidBody* body = btRigidBody::upcast(objects[i]);
        if (!body || body->isStaticObject()) continue;  // scenery never moves; triggers are not bodies
        const btTransform& pose = body->getCenterOfMassTransform();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) mix(pose.getBasis()[row][column]);
        for (const btVector3& v : {pose.getOrigin(), body->getLinearVelocity(), body->getAngularVelocity()})
            for (int axis = 0; axis < 3; ++axis) mix(v[axis]);
    }
    return hash;
}

}  // namespace engine
