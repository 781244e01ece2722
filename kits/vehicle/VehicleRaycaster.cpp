#include "kits/vehicle/VehicleRaycaster.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>
#include <btBulletDynamicsCommon.h>

namespace vehicle {
namespace {

struct WheelRayCallback : btCollisionWorld::ClosestRayResultCallback {
    WheelRayCallback(const btVector3& from, const btVector3& to, const btCollisionObject& self)
        : ClosestRayResultCallback(from, to), self(self) {
        if (const btBroadphaseProxy* proxy = self.getBroadphaseHandle()) {
            m_collisionFilterGroup = proxy->m_collisionFilterGroup;
            m_collisionFilterMask = proxy->m_collisionFilterMask;
        }
        // The default sub-simplex cast misses large boxes (a flat ground plate) now and then; GJK does not.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == &self) return false;
        if (object && (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
        return ClosestRayResultCallback::needsCollision(proxy);
    }

    const btCollisionObject& self;
};

constexpr btScalar kSameMount = 0.01f;  // (m) a ray from this close to a spring mount came from that mount
// (m) the gathered box reaches this far past the rays, so that nothing a ray's tests let through by a rounding
// error at a box's face is left out of the gathering
constexpr btScalar kGatherMargin = 0.05f;

/// A ray's direction as Bullet's slab tests take it: the inverse of each component (a zero one stands for a huge
/// number), the signs, and the ray's length along it.
struct SlabRay {
    SlabRay(const btVector3& from, const btVector3& to) {
        btVector3 direction = to - from;
        direction.normalize();
        for (int i = 0; i < 3; ++i) {
            inverse[i] = direction[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / direction[i];
            signs[i] = inverse[i] < 0.0;
        }
        length = direction.dot(to - from);
    }
    bool Crosses(const btVector3& origin, const btVector3& low, const btVector3& high) const {
        const btVector3 bounds[2] = {low, high};
        btScalar entry = 1.0f;
        return btRayAabb2(origin, inverse, signs, bounds, entry, 0.0f, length);
    }
    btVector3 inverse;
    unsigned int signs[3] = {0, 0, 0};
    btScalar length = 0.0f;
};

/// The triangles' hits reported to the ray's result as the world's test reports them: the normal turned into the
/// world's frame, with the triangle's part and index.
struct TriangleHits : btTriangleRaycastCallback {
    TriangleHits(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& results,
                 const btCollisionObject* object, const btTransform& objectToWorld)
        : btTriangleRaycastCallback(from, to, results.m_flags),
          results(results),
          object(object),
          objectToWorld(objectToWorld) {}

    btScalar reportHit(const btVector3& hitNormalLocal, btScalar hitFraction, int partId, int triangleIndex) override {
        btCollisionWorld::LocalShapeInfo shapeInfo;
        shapeInfo.m_shapePart = partId;
        shapeInfo.m_triangleIndex = triangleIndex;
        const btVector3 hitNormalWorld = objectToWorld.getBasis() * hitNormalLocal;
        btCollisionWorld::LocalRayResult rayResult(object, &shapeInfo, hitNormalWorld, hitFraction);
        return results.addSingleResult(rayResult, true);
    }

    btCollisionWorld::RayResultCallback& results;
    const btCollisionObject* object;
    btTransform objectToWorld;
};

}  // namespace

VehicleRaycaster::VehicleRaycaster(btDynamicsWorld& world, const btCollisionObject& self) : world(world), self(self) {}
VehicleRaycaster::~VehicleRaycaster() = default;

std::optional<float> VehicleRaycaster::SurfaceFrictionFrom(const btVector3& from) const {
    // Newest first: the same mount may appear twice when the car barely moved.
    for (std::size_t k = 0; k < hits.size(); ++k) {
        const Hit& hit = hits[(next + hits.size() - 1 - k) % hits.size()];
        if (hit.from.distance2(from) <= kSameMount * kSameMount)
            return hit.friction >= 0.0f ? std::optional<float>(hit.friction) : std::nullopt;
    }
    return std::nullopt;
}

void VehicleRaycaster::GatherAround(const btVector3& low, const btVector3& high) {
    Forget();
    auto* broadphase = dynamic_cast<btDbvtBroadphase*>(world.getBroadphase());
    if (!broadphase) return;  // the world's ray test it is
    gatheredLow = low;
    gatheredHigh = high;
    const btVector3 margin(kGatherMargin, kGatherMargin, kGatherMargin);
    const WheelRayCallback filter(low, high, self);
    // The world's ray test walks the moving objects' tree first, then the still ones'.
    GatherFrom(broadphase->m_sets[0], low - margin, high + margin, filter);
    GatherFrom(broadphase->m_sets[1], low - margin, high + margin, filter);
    gathered = true;
}

void VehicleRaycaster::Forget() {
    gathered = false;
    candidates.clear();
    leaves.clear();
}

void VehicleRaycaster::GatherFrom(const btDbvt& tree, const btVector3& low, const btVector3& high,
                                  const btCollisionWorld::RayResultCallback& filter) {
    if (!tree.m_root) return;
    const btDbvtVolume box = btDbvtVolume::FromMM(low, high);
    // Depth first, the second child before the first, as the broadphase's ray walk goes: the candidates come in the
    // order that walk would meet them, so two equally near hits resolve alike.
    stack.clear();
    stack.push_back(tree.m_root);
    while (!stack.empty()) {
        const auto* node = static_cast<const btDbvtNode*>(stack.back());
        stack.pop_back();
        if (!Intersect(node->volume, box)) continue;
        if (node->isinternal()) {
            stack.push_back(node->childs[0]);
            stack.push_back(node->childs[1]);
            continue;
        }
        auto* proxy = static_cast<btBroadphaseProxy*>(node->data);
        if (!filter.needsCollision(proxy)) continue;
        Candidate candidate;
        candidate.object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        candidate.low = node->volume.Mins();
        candidate.high = node->volume.Maxs();
        if (candidate.object->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE)
            GatherTriangles(candidate, low, high);
        candidates.push_back(candidate);
    }
}

void VehicleRaycaster::GatherTriangles(Candidate& candidate, const btVector3& low, const btVector3& high) {
    auto* shape = const_cast<btBvhTriangleMeshShape*>(
        static_cast<const btBvhTriangleMeshShape*>(candidate.object->getCollisionShape()));
    btOptimizedBvh* tree = shape->getOptimizedBvh();
    const btStridingMeshInterface* mesh = shape->getMeshInterface();
    if (!tree || !tree->isQuantized() || !mesh || mesh->getNumSubParts() != 1) return;
    const unsigned char* vertices = nullptr;
    const unsigned char* indices = nullptr;
    int vertexCount = 0, vertexStride = 0, indexStride = 0, faceCount = 0;
    PHY_ScalarType vertexType{}, indexType{};
    mesh->getLockedReadOnlyVertexIndexBase(&vertices, vertexCount, vertexType, vertexStride, &indices, indexStride,
                                           faceCount, indexType, 0);
    mesh->unLockReadOnlyVertexBase(0);
    if (vertexType != PHY_FLOAT || (indexType != PHY_INTEGER && indexType != PHY_SHORT)) return;

    // The box in the mesh's frame: around the box's corners as the mesh sees them.
    const btTransform toMesh = candidate.object->getWorldTransform().inverse();
    btVector3 localLow = toMesh * low, localHigh = localLow;
    for (int corner = 1; corner < 8; ++corner) {
        const btVector3 point = toMesh * btVector3(corner & 1 ? high.x() : low.x(), corner & 2 ? high.y() : low.y(),
                                                   corner & 4 ? high.z() : low.z());
        localLow.setMin(point);
        localHigh.setMax(point);
    }
    unsigned short quantizedLow[3], quantizedHigh[3];
    tree->quantizeWithClamp(quantizedLow, localLow, 0);
    tree->quantizeWithClamp(quantizedHigh, localHigh, 1);
    // The tree's leaves in its own order (the order a ray's walk of the tree reports them), skipping every branch
    // whose box misses the gathered one.
    const auto& nodes = tree->getQuantizedNodeArray();
    const int end = nodes.size() == 0 ? 0 : nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
    candidate.firstLeaf = leaves.size();
    for (int i = 0; i < end;) {
        const btQuantizedBvhNode& node = nodes[i];
        const bool overlap = testQuantizedAabbAgainstQuantizedAabb(quantizedLow, quantizedHigh, node.m_quantizedAabbMin,
                                                                   node.m_quantizedAabbMax);
        if (node.isLeafNode()) {
            if (overlap) leaves.push_back(&node);
            ++i;
        } else {
            i += overlap ? 1 : node.getEscapeIndex();
        }
    }
    candidate.leafCount = leaves.size() - candidate.firstLeaf;
    candidate.mesh = true;
    candidate.localLow = localLow;
    candidate.localHigh = localHigh;
    candidate.vertices = vertices;
    candidate.indices = indices;
    candidate.vertexStride = vertexStride;
    candidate.indexStride = indexStride;
    candidate.shortIndices = indexType == PHY_SHORT;
    candidate.tree = tree;
}

bool VehicleRaycaster::Holds(const btVector3& point) const {
    return point.x() >= gatheredLow.x() && point.y() >= gatheredLow.y() && point.z() >= gatheredLow.z() &&
           point.x() <= gatheredHigh.x() && point.y() <= gatheredHigh.y() && point.z() <= gatheredHigh.z();
}

void VehicleRaycaster::CastAmongGathered(const btVector3& from, const btVector3& to,
                                         btCollisionWorld::ClosestRayResultCallback& callback) const {
    // What the world's ray test does for each object its broadphase walk meets, over the gathered ones.
    btTransform fromTransform, toTransform;
    fromTransform.setIdentity();
    fromTransform.setOrigin(from);
    toTransform.setIdentity();
    toTransform.setOrigin(to);
    const SlabRay ray(from, to);
    for (const Candidate& candidate : candidates) {
        if (callback.m_closestHitFraction == btScalar(0.0f)) return;
        if (!ray.Crosses(from, candidate.low, candidate.high)) continue;
        if (candidate.mesh) {
            CastAgainstTriangles(candidate, from, to, callback);
        } else {
            auto* object = const_cast<btCollisionObject*>(candidate.object);
            btCollisionWorld::rayTestSingle(fromTransform, toTransform, object, object->getCollisionShape(),
                                            object->getWorldTransform(), callback);
        }
    }
}

void VehicleRaycaster::CastAgainstTriangles(const Candidate& candidate, const btVector3& from, const btVector3& to,
                                            btCollisionWorld::ClosestRayResultCallback& callback) const {
    const btCollisionObject* object = candidate.object;
    const btTransform& objectToWorld = object->getWorldTransform();
    const btTransform worldToObject = objectToWorld.inverse();
    const btVector3 fromLocal = worldToObject * from;
    const btVector3 toLocal = worldToObject * to;
    btVector3 rayLow = fromLocal, rayHigh = fromLocal;
    rayLow.setMin(toLocal);
    rayHigh.setMax(toLocal);
    const bool inside = rayLow.x() >= candidate.localLow.x() && rayLow.y() >= candidate.localLow.y() &&
                        rayLow.z() >= candidate.localLow.z() && rayHigh.x() <= candidate.localHigh.x() &&
                        rayHigh.y() <= candidate.localHigh.y() && rayHigh.z() <= candidate.localHigh.z();
    if (!inside) {
        btTransform fromTransform, toTransform;
        fromTransform.setIdentity();
        fromTransform.setOrigin(from);
        toTransform.setIdentity();
        toTransform.setOrigin(to);
        auto* mutableObject = const_cast<btCollisionObject*>(object);
        btCollisionWorld::rayTestSingle(fromTransform, toTransform, mutableObject, mutableObject->getCollisionShape(),
                                        objectToWorld, callback);
        return;
    }
    TriangleHits hits(fromLocal, toLocal, callback, object, objectToWorld);
    hits.m_hitFraction = callback.m_closestHitFraction;
    // The mesh tree's ray walk: a leaf is tested when its box meets the ray's box and the ray crosses it; every
    // branch above such a leaf passes both tests too, so the gathered leaves stand in for the walk.
    const SlabRay ray(fromLocal, toLocal);
    const btOptimizedBvh& tree = *candidate.tree;
    unsigned short quantizedLow[3], quantizedHigh[3];
    tree.quantizeWithClamp(quantizedLow, rayLow, 0);
    tree.quantizeWithClamp(quantizedHigh, rayHigh, 1);
    const auto* shape = static_cast<const btBvhTriangleMeshShape*>(object->getCollisionShape());
    const btVector3& scaling = shape->getMeshInterface()->getScaling();
    for (std::size_t k = candidate.firstLeaf; k < candidate.firstLeaf + candidate.leafCount; ++k) {
        const btQuantizedBvhNode& node = *leaves[k];
        if (!testQuantizedAabbAgainstQuantizedAabb(quantizedLow, quantizedHigh, node.m_quantizedAabbMin,
                                                   node.m_quantizedAabbMax))
            continue;
        if (!ray.Crosses(fromLocal, tree.unQuantize(node.m_quantizedAabbMin), tree.unQuantize(node.m_quantizedAabbMax)))
            continue;
        const int triangleIndex = node.getTriangleIndex();
        const unsigned char* face = candidate.indices + triangleIndex * candidate.indexStride;
        btVector3 triangle[3];
        for (int j = 2; j >= 0; --j) {
            const int vertex = candidate.shortIndices
                                   ? reinterpret_cast<const unsigned short*>(face)[j]
                                   : static_cast<int>(reinterpret_cast<const unsigned int*>(face)[j]);
            const auto* position = reinterpret_cast<const float*>(candidate.vertices + vertex * candidate.vertexStride);
            triangle[j] =
                btVector3(position[0] * scaling.getX(), position[1] * scaling.getY(), position[2] * scaling.getZ());
        }
        hits.processTriangle(triangle, node.getPartId(), triangleIndex);
    }
}

void* VehicleRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
    WheelRayCallback callback(from, to, self);
    if (gathered && Holds(from) && Holds(to))
        CastAmongGathered(from, to, callback);
    else
        world.rayTest(from, to, callback);
    Hit& hit = hits[next];
    next = (next + 1) % hits.size();
    hit.from = from;
    // Static scenery carries its collider's friction; a body (a prop, another car) counts as no surface of its own.
    hit.friction = callback.hasHit() && callback.m_collisionObject->isStaticObject()
                       ? static_cast<float>(callback.m_collisionObject->getFriction())
                       : -1.0f;
    if (!callback.hasHit()) return nullptr;
    result.m_hitPointInWorld = callback.m_hitPointWorld;
    result.m_hitNormalInWorld = callback.m_hitNormalWorld.normalized();
    result.m_distFraction = callback.m_closestHitFraction;
    // Static scenery may be a bare collision object; anything solid carries the wheel.
    return const_cast<btCollisionObject*>(callback.m_collisionObject);
}

}  // namespace vehicle
