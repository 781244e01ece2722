#include "game/effects/StaticBatcher.h"

#include "engine/physics/RigidBody.h"
#include "engine/render/StaticBatching.h"

namespace game {

void StaticBatcher::OnFirstFrame() {
    engine::SceneObject* root = target.Get();
    if (!root) return;
    // Hierarchy lists the target first; a body moves, so it and nothing it carries may be merged.
    for (engine::SceneObject* object : root->Hierarchy(engine::Inactive::Skip))
        if (!object->FindComponent<engine::RigidBody>()) statics.emplace_back(object);
    std::vector<engine::SceneObject*> objects;
    for (const auto& handle : statics)
        if (engine::SceneObject* object = handle.Get()) objects.push_back(object);
    batches = engine::StaticBatching::Combine(*root, objects);
}

}  // namespace game
