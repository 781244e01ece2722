/*
 * Turns a collider's radius and world scale into a Bullet sphere, or null when the size is
 * unusable.
 */
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsRecords.h"

namespace engine {

std::unique_ptr<btCollisionShape> SphereCollider::BuildShape(Vec3 worldScale) const {
    const Vec3 scale = glm::abs(worldScale);
    // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, -3, 2) gives 1.5.
    const float scaled = radius * std::max(scale.x, std::max(scale.y, scale.z));
    if (!(scaled > 0.0f) || !std::isfinite(scaled)) return nullptr;
    return std::make_unique<btSphereShape>(scaled);
}

}  // namespace engine
