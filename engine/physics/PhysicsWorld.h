#pragma once
// The Bullet world of the current runtime: steps at the runtime's fixed 60 Hz after the components' fixed
// callbacks, writes poses back to the objects, then reports collisions and trigger overlaps. The object of each
// dynamic body also keeps its pose from the start and the end of the step, which frames drawn before the next
// step blend (SceneObject::DrawnLocalToWorld); the poses everyone else reads stay the simulated ones.

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/Math.h"
#include "engine/core/RuntimeSystem.h"

class btDiscreteDynamicsWorld;

namespace engine {

class Collider;
class RigidBody;
class Runtime;

struct RaycastHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;  ///< (m) from the ray's origin
    Collider* collider = nullptr;
};

class PhysicsWorld : public RuntimeSystem {
public:
    /// Registers itself with the runtime as its physics; one per runtime.
    explicit PhysicsWorld(Runtime& runtime);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The world of the current runtime, or nullptr when it has none (pure logic tests).
    static PhysicsWorld* Current();

    Vec3 gravity{0.0f, -9.81f, 0.0f};  ///< (m/s²)

    void FixedStep(float fixedDelta) override;

    /// The nearest non-trigger collider on the segment, optionally only on the layers in layerMask (bit per layer).
    std::optional<RaycastHit> Raycast(Vec3 from, Vec3 to, unsigned layerMask = ~0u) const;

    /// A 64-bit hash (FNV-1a) of every dynamic and kinematic body in Bullet, in the order they joined the world:
    /// its centre-of-mass pose, linear and angular velocity, bit for bit. Two runs of the same scene agree on it
    /// only while they agree on every body's motion exactly; determinism tests compare it.
    std::uint64_t StateHash() const;

    /// The Bullet world, for kits that add their own actions (the raycast vehicle). The user pointer and user
    /// index of the objects this world creates are its own; rays with the default filter miss trigger volumes.
    btDiscreteDynamicsWorld& Native();

    /// Builds the bodies and colliders added, removed or changed since the last step now; every step and every
    /// Raycast does this first, so only kits that read Bullet objects in between need it.
    void Synchronize();

private:
    friend class RigidBody;
    friend class Collider;
    void Add(RigidBody& body);
    void Remove(RigidBody& body);
    void Add(Collider& collider);
    void Remove(Collider& collider);

    struct State;
    std::unique_ptr<State> state;
    Runtime& runtime;
};

}  // namespace engine
