/*
 * Reacts to a player car entering the volume by stopping it, moving it to the first start place
 * and unlocking an achievement; without a race manager it does nothing.
 */
#include "game/race/CheckOutOfBounds.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/profile/KestrowAPI.h"
#include "game/race/GameplayManager.h"

namespace game {
namespace {

constexpr std::size_t kOffTheMap = 0;  // achievement catalogue index

}  // namespace

void CheckOutOfBounds::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject& root = other.Object().Root();
    if (!root.HasTag("Player")) return;
    GameplayManager* race = GameplayManager::Instance();
    if (!race) return;

    if (reposition) {
        // Every car goes back to start place 0, online too, whichever place it started from.
        const engine::SceneObject* start = race->spawnPoint.empty() ? nullptr : race->spawnPoint.front().Get();
        engine::RigidBody* body = root.FindComponent<engine::RigidBody>();
        if (body) {
            // Cleared before the move, so the car does not carry its speed to the start place.
            body->SetLinearVelocity(engine::Vec3(0.0f));
            body->SetAngularVelocity(engine::Vec3(0.0f));
        }
        if (start) {
            root.SetPose(start->Position(), start->Rotation());
            if (body) body->Teleport(start->Position(), start->Rotation());
        }
    }
    // Runs even when repositioning is off or no start place exists; repeated entries are absorbed
    // by the stored mark.
    KestrowAPI::UnlockAchievementAt(kOffTheMap);
}

}  // namespace game
