#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsRecords.h"

namespace engine {

std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(Vec3 worldScale) const {
    const Vec3 half = glm::abs(size * worldScale) * 0.5f;
    if (!(half.x > 0.0f && half.y > 0.0f && half.z > 0.0f) || !std::isfinite(half.x + half.y + half.z)) return nullptr;
    auto shape = std::make_unique<btBoxShape>(ToBullet(half));
    // Bullet keeps the margin inside the box; a thin box needs a thinner margin to keep its size.
    const float smallest = std::min({half.x, half.y, half.z});
    shape->setMargin(std::min(0.04f, smallest * 0.5f));
    return shape;
}

}  // namespace engine
