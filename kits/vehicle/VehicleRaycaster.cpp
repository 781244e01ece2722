#include "kits/vehicle/VehicleRaycaster.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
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

}  // namespace

VehicleRaycaster::VehicleRaycaster(btDynamicsWorld& world, const btCollisionObject& self) : world(world), self(self) {}

std::optional<float> VehicleRaycaster::SurfaceFrictionFrom(const btVector3& from) const {
    // Newest first: the same mount may appear twice when the car barely moved.
    for (std::size_t k = 0; k < hits.size(); ++k) {
        const Hit& hit = hits[(next + hits.size() - 1 - k) % hits.size()];
        if (hit.from.distance2(from) <= kSameMount * kSameMount)
            return hit.friction >= 0.0f ? std::optional<float>(hit.friction) : std::nullopt;
    }
    return std::nullopt;
}

void* VehicleRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
    WheelRayCallback callback(from, to, self);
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
