/*
 * Copies the stored picture options into the renderer's global settings and the cameras. Check
 * does all the work and reads every key afresh, so it can run any number of times; OnEnable only
 * subscribes to changes, and the first values are applied in OnFirstFrame.
 */
#include "game/options/ImageEffectsOptions.h"

#include "engine/core/Instance.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsQuality.h"
#include "engine/render/RenderSettings.h"
#include "game/options/OptionsManager.h"
#include "game/profile/StoredKeys.h"

namespace game {
namespace {

engine::InstanceCache<ImageEffectsOptions> instance;

}  // namespace

ImageEffectsOptions* ImageEffectsOptions::Instance() { return instance.Get(); }

void ImageEffectsOptions::OnEnable() {
    optionsChanged = OptionsManager::OnOptionsChanged.Connect([this] { OptionsManager_OnOptionsChanged(); });
}

void ImageEffectsOptions::OnFirstFrame() { Check(); }

// The handler captures `this`, so the connection must not outlast the component.
void ImageEffectsOptions::OnDisable() { optionsChanged.Disconnect(); }

void ImageEffectsOptions::Check() {
    // The sun's shadows are hard-edged either way; the switch says whether there are any.
    engine::GraphicsQuality::SetShadowsEnabled(keys::Get(keys::Shadows));
    engine::Camera* own = Object().FindComponent<engine::Camera>();
    // Without a camera on this object the per-camera switches are skipped, while shadows and draw
    // distance still apply.
    if (own != nullptr) {
        own->drawLensFlares = keys::Get(keys::LensFlare);
        engine::CameraEffects& effects = own->effects;
        effects.bloom = keys::Get(keys::Bloom);
        effects.motionBlur = keys::Get(keys::MotionBlur);
        effects.ambientOcclusion = keys::Get(keys::AO);
        effects.antiAliasing = keys::Get(keys::AntiAliasing);
        effects.screenSpaceReflections = keys::Get(keys::SSR);
        effects.highQualityReflections = keys::Get(keys::RTReflections);
    }
    if (!applyDrawDistance) return;
    const auto drawDistance = static_cast<float>(keys::Get(keys::DrawDistance));
    // The distance goes to the main camera, which need not be this object's own; a stored 300 sets
    // its far clip to 300.
    if (engine::Camera* main = engine::Camera::Main()) main->farClip = drawDistance;
    // A foggy scene keeps its fog ending at the draw distance; a clear one stays clear.
    if (engine::RenderSettings* look = engine::RenderSettings::Active(); look && look->environment.fogDensity > 0.0f)
        look->environment.fogDensity = engine::Environment::FogDensityFor(drawDistance);
}

}  // namespace game
