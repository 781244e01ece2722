#pragma once
// The wheel rays of one car: they hit what the car's body would collide with, but never the car itself or
// trigger volumes (speed-limit zones, checkpoints). Bullet keeps only that a wheel's ray hit something, so the
// raycaster also remembers, for its last rays, the surface friction of the static scenery each one hit: the car
// reads the road under each wheel from there.
//
// A world ray test walks the broadphase and then each mesh's tree from the top, for every ray. The car's four rays
// lie close together, so the car gathers once per step what lies around them (GatherAround): the bodies and
// scenery there, and the mesh triangles they may reach. Each ray then runs the world's own tests over that short
// list, in the world's order, and finds the same hit, point and normal as the world's ray test would.

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletDynamics/Vehicle/btVehicleRaycaster.h>
#include <LinearMath/btVector3.h>

struct btDbvt;
class btDynamicsWorld;
class btOptimizedBvh;
struct btQuantizedBvhNode;

namespace vehicle {

class VehicleRaycaster : public btVehicleRaycaster {
public:
    /// The rays of the car whose body is `self`.
    VehicleRaycaster(btDynamicsWorld& world, const btCollisionObject& self);
    ~VehicleRaycaster() override;
    VehicleRaycaster(const VehicleRaycaster&) = delete;
    VehicleRaycaster& operator=(const VehicleRaycaster&) = delete;

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

    /// Gathers what the rays inside the world box `low`..`high` may hit, for the rays of this step; until Forget a
    /// ray inside the box is tested against that alone (one outside it takes the world's ray test). Nothing in the
    /// world may move or leave between the two.
    void GatherAround(const btVector3& low, const btVector3& high);
    void Forget();

    /// The surface friction of the static scenery that the last ray cast from `from` (a wheel's spring mount,
    /// within 1 cm) hit; nothing when that ray missed or hit a body, or no recent ray came from there.
    std::optional<float> SurfaceFrictionFrom(const btVector3& from) const;

private:
    struct Hit {
        btVector3 from{0, 0, 0};
        float friction = -1.0f;  // below 0: nothing static was hit
    };
    /// Something in the gathered box, as the broadphase holds it.
    struct Candidate {
        const btCollisionObject* object = nullptr;
        btVector3 low, high;  // its broadphase box
        // For a mesh: the box in the mesh's frame and the range of its gathered tree leaves; no leaves are gathered
        // when its triangles are stored in a form the gathered test does not read (then the world's test runs).
        bool mesh = false;
        btVector3 localLow, localHigh;
        std::size_t firstLeaf = 0, leafCount = 0;
        const unsigned char* vertices = nullptr;
        const unsigned char* indices = nullptr;
        int vertexStride = 0, indexStride = 0;
        bool shortIndices = false;
        const btOptimizedBvh* tree = nullptr;
    };
    void GatherFrom(const btDbvt& tree, const btVector3& low, const btVector3& high,
                    const btCollisionWorld::RayResultCallback& filter);
    void GatherTriangles(Candidate& candidate, const btVector3& low, const btVector3& high);
    bool Holds(const btVector3& point) const;
    void CastAmongGathered(const btVector3& from, const btVector3& to,
                           btCollisionWorld::ClosestRayResultCallback& callback) const;
    void CastAgainstTriangles(const Candidate& candidate, const btVector3& from, const btVector3& to,
                              btCollisionWorld::ClosestRayResultCallback& callback) const;

    btDynamicsWorld& world;
    const btCollisionObject& self;
    std::array<Hit, 8> hits{};  // the latest rays, two steps' worth of four wheels
    std::size_t next = 0;

    bool gathered = false;
    btVector3 gatheredLow{0, 0, 0}, gatheredHigh{0, 0, 0};
    std::vector<Candidate> candidates;
    std::vector<const btQuantizedBvhNode*> leaves;
    std::vector<const void*> stack;  // the broadphase walk's, kept for its room
};

}  // namespace vehicle
