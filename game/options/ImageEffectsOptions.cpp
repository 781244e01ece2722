/*
 * Copies stored picture preferences into the engine's shadow setting, a camera and the scene's
 * fog. Check does all the work and reads the store afresh each time, so it can run again whenever
 * the options change. Enabling only subscribes; the first pass waits for the first frame, and
 * disabling ends the subscription.
 */
#include "game/options/ImageEffectsOptions.h"

#include "engine/core/Instance.h"
#include "engine/core/SceneObject.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsQuality.h"
#include "engine/render/RenderSettings.h"
#include "game/options/OptionsManager.h"
#include "game/profile/PreferenceStoreX.h"

namespace game {
namespace {

engine::InstanceCache<ImageEffectsOptions> instance;

// Must match the default in OptionsManager.cpp, or a fresh save shows one distance on the slider
// and draws another.
constexpr std::int32_t kDefaultDrawDistance = 300;  // (m)

}  // namespace

ImageEffectsOptions* ImageEffectsOptions::Instance() { return instance.Get(); }

void ImageEffectsOptions::OnEnable() {
    optionsChanged = OptionsManager::OnOptionsChanged.Connect([this] { OptionsManager_OnOptionsChanged(); });
}

void ImageEffectsOptions::OnFirstFrame() { Check(); }

void ImageEffectsOptions::OnDisable() { optionsChanged.Disconnect(); }

void ImageEffectsOptions::Check() {
    // The sun's shadows are hard-edged either way; the switch says whether there are any.
    engine::GraphicsQuality::SetShadowsEnabled(PreferenceStoreX::GetBool("Shadows", false));
    // The shadow setting above needs no camera; an object without one skips just the block below.
    engine::Camera* own = Object().FindComponent<engine::Camera>();
    if (own != nullptr) {
        own->drawLensFlares = PreferenceStoreX::GetBool("LensFlare", true);
        engine::CameraEffects& effects = own->effects;
        effects.bloom = PreferenceStoreX::GetBool("Bloom", true);
        effects.motionBlur = PreferenceStoreX::GetBool("MotionBlur", true);
        effects.ambientOcclusion = PreferenceStoreX::GetBool("AO", true);
        effects.antiAliasing = PreferenceStoreX::GetBool("AntiAliasing", true);
        effects.screenSpaceReflections = PreferenceStoreX::GetBool("SSR", false);
        effects.highQualityReflections = PreferenceStoreX::GetBool("RTReflections", false);
    }
    if (!applyDrawDistance) return;
    // The distance goes to the main camera, which need not be the one on this object. The fog
    // density is worked out from the distance alone, so repeated calls do not add up.
    const auto drawDistance = static_cast<float>(engine::PreferenceStore::GetInt("DrawDistance", kDefaultDrawDistance));
    if (engine::Camera* main = engine::Camera::Main()) main->farClip = drawDistance;
    // A foggy scene keeps its fog ending at the draw distance; a clear one stays clear.
    if (engine::RenderSettings* look = engine::RenderSettings::Active(); look && look->environment.fogDensity > 0.0f)
        look->environment.fogDensity = engine::Environment::FogDensityFor(drawDistance);
}

}  // namespace game
