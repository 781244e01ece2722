/*
 * Looks up the light and the flare once, on the first frame, then derives the flare's brightness
 * and colour from the light every frame.
 */
#include "game/effects/LensFlareBrightness.h"

#include "engine/core/SceneObject.h"
#include "engine/render/LensFlare.h"
#include "engine/render/Light.h"

namespace game {

void LensFlareBrightness::OnFirstFrame() {
    _light = engine::Handle<engine::Light>(Object().FindComponent<engine::Light>());
    lensflare = engine::Handle<engine::LensFlare>(Object().FindComponent<engine::LensFlare>());
}

void LensFlareBrightness::OnFrame() {
    const engine::Light* light = _light.Get();
    engine::LensFlare* flare = lensflare.Get();
    if (!light || !flare) return;
    // With intensity 0.5 and multiplier 2 the strength is 1, so the flare takes the light's colour
    // unchanged.
    const float strength = light->intensity * multiplier;
    flare->brightness = strength;
    // All four channels: a dark light also gives a transparent flare.
    flare->color = {light->color.r * strength, light->color.g * strength, light->color.b * strength,
                    light->color.a * strength};
}

}  // namespace game
