#pragma once
// A collision shape on a scene object. With a rigid body on the same object or an ancestor it is part of that
// body; without one it is static scenery. A trigger collider reports overlaps instead of colliding.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class btCollisionShape;

namespace engine {

class RigidBody;

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool isTrigger = false;
    Vec3 center{0.0f};         ///< (m) offset of the shape in the object's local frame
    float friction = 0.6f;
    float restitution = 0.0f;

    /// The rigid body this collider belongs to, or nullptr for static scenery.
    RigidBody* AttachedBody() const;

    /// Builds the Bullet shape around `center` (the world places it there), scaled by the object's world scale;
    /// nullptr when the fields describe no usable shape.
    virtual std::unique_ptr<btCollisionShape> BuildShape(Vec3 worldScale) const = 0;

    /// Call after changing the size fields of an enabled collider; its shape is rebuilt before the next step.
    /// (Centre, trigger flag and scale changes are noticed without it; friction and restitution are read live.)
    void ShapeChanged();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class ContactPairs;  // reads the role, serial and body of each collider that touched
    struct State;
    State* state = nullptr;  // owned; the world's bookkeeping
};

class BoxCollider : public Collider {
public:
    Vec3 size{1.0f};  ///< (m) full extents
    std::unique_ptr<btCollisionShape> BuildShape(Vec3 worldScale) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;  ///< (m)
    std::unique_ptr<btCollisionShape> BuildShape(Vec3 worldScale) const override;
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;  ///< (m)
    float height = 2.0f;  ///< (m) end to end, caps included
    int axis = 1;         ///< 0 X, 1 Y, 2 Z
    std::unique_ptr<btCollisionShape> BuildShape(Vec3 worldScale) const override;
};

/// Triangles in the object's local frame; static scenery only (roads, walls, terrain).
struct TriangleMesh {
    std::vector<Vec3> vertices;
    std::vector<unsigned> indices;  ///< three per triangle
};

class MeshCollider : public Collider {
public:
    std::shared_ptr<const TriangleMesh> mesh;
    std::unique_ptr<btCollisionShape> BuildShape(Vec3 worldScale) const override;
};

}  // namespace engine
