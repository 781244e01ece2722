#pragma once
// Private to engine/physics: the bookkeeping the physics world keeps on each rigid body and collider, and the
// conversions between the engine's vectors and Bullet's.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

namespace engine {

class PhysicsWorld;
class SceneObject;

inline btVector3 ToBullet(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBullet(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBullet(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBullet(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }
inline btTransform ToBullet(Vec3 position, Quat rotation) { return btTransform(ToBullet(rotation), ToBullet(position)); }

/// What the user index of a Bullet object we created says its user pointer is.
enum PhysicsObjectKind : int {
    kKindBody = 0x43530001,      ///< user pointer is the RigidBody; the shape is its compound
    kKindCollider = 0x43530002,  ///< user pointer is the Collider: static scenery or a trigger volume
};

struct RigidBody::State {
    // What the world looks at every step, even for a body that sleeps, comes first and together: the native body,
    // whether anything changed (flags, the object's version, the settings last applied, added accelerations) and
    // the velocities recorded for the contact reports.
    std::unique_ptr<btRigidBody> body;
    std::uint64_t seenVersion = ~std::uint64_t{0};  // the object's transform version at the last look
    bool dirty = true;                              // the compound must be rebuilt before the next step
    bool childrenElsewhere = false;                 // some child sits on another object than the body's

    // The settings as last given to Bullet, to notice changes made by code.
    bool appliedKinematic = false;
    bool appliedUseGravity = true;
    float appliedMass = -1.0f;
    Vec3 appliedGravity{0.0f};
    float appliedLinearDamping = -1.0f;
    float appliedAngularDamping = -1.0f;
    Vec3 appliedCenterOfMass{0.0f};

    Vec3 acceleration{0.0f};         // (m/s²) added this step
    Vec3 angularAcceleration{0.0f};  // (rad/s²) added this step

    // Velocities at the start of the step, which contact reports use (after the step the solver has removed
    // the approach speed of a new contact).
    btVector3 stepLinear{0, 0, 0};
    btVector3 stepAngular{0, 0, 0};
    btVector3 stepCenter{0, 0, 0};

    PhysicsWorld* world = nullptr;  // the world it is registered with while enabled
    std::uint64_t serial = 0;       // registration order

    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;  // the compound's children, owned here
    std::vector<Collider*> children;                        // per child index; nullptr once that collider left
    bool built = false;                                     // the compound was built since it joined the world
    Vec3 builtScale{1.0f};

    // The object's world pose as the world last saw it; a difference means code moved it.
    Vec3 lastPosition{0.0f};
    Quat lastRotation = IdentityRotation();
    btTransform lastWritten = btTransform::getIdentity();  // body pose last written back to the object

    // Kept while the body is not in a world (none exists, or it is disabled).
    Vec3 linearVelocity{0.0f};
    Vec3 angularVelocity{0.0f};
    bool sleeping = false;
    bool warnedMass = false;
};

struct Collider::State {
    enum class Role {
        None,     // registered, not built yet
        Child,    // a child of `body`'s compound
        Static,   // its own static btRigidBody
        Trigger,  // its own btCollisionObject without contact response
    };

    // What the world looks at every step comes first and together: whether it was moved, reshaped or changed
    // between solid and trigger since it was built.
    std::uint64_t seenVersion = ~std::uint64_t{0};  // the object's transform version when last looked at
    Role role = Role::None;
    bool builtTrigger = false;
    bool shapeChanged = false;  // ShapeChanged() was called
    Vec3 builtCenter{0.0f};
    Vec3 builtScale{1.0f};

    PhysicsWorld* world = nullptr;
    std::uint64_t serial = 0;  // registration order; orders pairs and their reports
    RigidBody* body = nullptr;          // Role::Child: the body whose compound holds it; Trigger: the body it rides on
    int childIndex = -1;                // Role::Child: index in the compound, -1 when its shape could not be built
    std::unique_ptr<btCollisionObject> object;  // Static and Trigger
    std::unique_ptr<btCollisionShape> shape;    // Static and Trigger (children's shapes belong to the body)

    btTransform childTransform = btTransform::getIdentity();  // Role::Child: pose in the body frame
    // Role::Child: the objects from the collider's own up to the body's (not included) with their local versions
    // when childTransform was last worked out. While they stay, so does the collider's place on the body.
    std::vector<std::pair<const SceneObject*, std::uint64_t>> placedFrom;
    Vec3 lastPosition{0.0f};                                   // Static and Trigger: object pose last applied
    Quat lastRotation = IdentityRotation();
    bool warned = false;
};

}  // namespace engine
