/*
 * Finds the prop's body once at the start, then judges every collision on its own, so a second
 * hard hit runs the same reaction again.
 */
#include "game/race/Obstacle.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/RigidBody.h"

namespace game {

void Obstacle::OnFirstFrame() {
    rigid = engine::Handle<engine::RigidBody>(Object().FindComponent<engine::RigidBody>());
    if (kinematize)
        if (engine::RigidBody* body = rigid.Get()) body->Sleep();
}

void Obstacle::OnCollisionEnter(const engine::Collision& collision) {
    // The whole relative speed counts, not just the part along the contact normal, so a fast
    // scrape passes too.
    if (glm::length(collision.relativeVelocity) < kMinimumImpact) return;
    if (engine::SceneObject* effect = blow.Get()) effect->SetActive(true);
    if (destroy) engine::Destroy(Object(), kDestroyDelay);
}

}  // namespace game
