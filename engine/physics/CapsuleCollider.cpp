/*
 * Builds a Bullet capsule along the chosen axis from the scaled radius and end-to-end height.
 */
#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsRecords.h"

namespace engine {

std::unique_ptr<btCollisionShape> CapsuleCollider::BuildShape(Vec3 worldScale) const {
    if (axis < 0 || axis > 2) return nullptr;
    const Vec3 scale = glm::abs(worldScale);
    const float along = scale[axis];
    const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    const float r = radius * across;
    // With radius 0.5, height 2 and scale (2, 1, 1) on Y, r is 1 and the straight part 0, leaving
    // a sphere.
    const float length = std::max(0.0f, height * along - 2.0f * r);  // Bullet's height is the straight part
    if (!(r > 0.0f) || !std::isfinite(r + length)) return nullptr;
    switch (axis) {
        case 0: return std::make_unique<btCapsuleShapeX>(r, length);
        case 2: return std::make_unique<btCapsuleShapeZ>(r, length);
        default: return std::make_unique<btCapsuleShape>(r, length);
    }
}

}  // namespace engine
