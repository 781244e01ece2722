/*
 * Finds both flares once, on the first frame, then copies brightness and colour from the followed
 * one every frame.
 */
#include "game/effects/ChildFlare.h"

#include "engine/core/SceneObject.h"
#include "engine/render/LensFlare.h"

namespace game {

void ChildFlare::OnFirstFrame() {
    flare = engine::Handle<engine::LensFlare>(Object().FindComponent<engine::LensFlare>());
    // Starting at the parent keeps this object from following its own flare.
    engine::SceneObject* above = Object().Parent();
    parentFlare = engine::Handle<engine::LensFlare>(above ? above->FindComponentInAncestors<engine::LensFlare>() : nullptr);
}

void ChildFlare::OnFrame() {
    engine::LensFlare* own = flare.Get();
    const engine::LensFlare* followed = parentFlare.Get();
    if (!own || !followed) return;
    own->brightness = followed->brightness;
    own->color = followed->color;
}

}  // namespace game
