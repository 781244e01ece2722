#pragma once
// A body simulated by the physics world. Its shape is made of the colliders on its object and on children
// that have no rigid body of their own; the world writes the simulated pose back to the object every step.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class btRigidBody;

namespace engine {

enum class ForceMode {
    Force,           ///< (N) continuous, scaled by the step
    Impulse,         ///< (N s) at once
    Acceleration,    ///< (m/s²) continuous, ignores mass
    VelocityChange,  ///< (m/s) at once, ignores mass
};

class RigidBody : public Component {
public:
    RigidBody();
    ~RigidBody() override;

    float mass = 1.0f;              ///< (kg) must be > 0 for a dynamic body
    bool isKinematic = false;       ///< follows its object every step; pushes dynamic bodies, is not pushed
    bool useGravity = true;
    float linearDamping = 0.0f;     ///< (1/s) speed decays as e^(-damping t)
    float angularDamping = 0.05f;   ///< (1/s)
    Vec3 centerOfMassOffset{0.0f};  ///< (m) from the object's origin, along its axes (not scaled)

    Vec3 LinearVelocity() const;    ///< (m/s) world
    void SetLinearVelocity(Vec3 velocity);
    Vec3 AngularVelocity() const;   ///< (rad/s) world
    void SetAngularVelocity(Vec3 velocity);
    Vec3 VelocityAtPoint(Vec3 worldPoint) const;  ///< (m/s)

    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);

    /// Puts the body to rest until a contact or a force wakes it.
    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    /// Moves the body at once (no sweep), keeping its velocities; also moves the object.
    void Teleport(Vec3 position, Quat rotation);

    /// The Bullet body, for kits that build on it (the raycast vehicle); nullptr until the body is in a world. It
    /// exists from OnEnable (its shape is filled before the first step) and stays the same object, through shape
    /// changes, until the body is disabled or destroyed.
    btRigidBody* Native() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class ContactPairs;  // reads the velocities a body began the step with
    struct State;
    State* state = nullptr;  // owned; Bullet objects and the world's bookkeeping
};

}  // namespace engine
