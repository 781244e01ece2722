#pragma once
// Applies the stored picture options to the camera it sits on: the global shadow setting, this camera's
// lens-flare layer and post-processing passes, and (on a track) the main camera's draw distance. Applies them
// before its first frame and again on every OptionsManager::OnOptionsChanged while it is enabled. The race's
// player camera and the garage's showroom camera each carry one.

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace game {

class ImageEffectsOptions : public engine::Component {
public:
    /// The one in the loaded scenes, or nullptr.
    static ImageEffectsOptions* Instance();

    /// Off: the draw distance and the fog are left to the scene (the garage's studio is a room, its fog its own).
    bool applyDrawDistance = true;

    /// Applies the stored settings: "Shadows" (off by default), "LensFlare" (on), "DrawDistance" (300 m, with
    /// applyDrawDistance), and the post-processing switches "Bloom", "MotionBlur", "AO", "AntiAliasing" (on),
    /// "SSR", "RTReflections" (off) for this object's camera.
    void Check();
    /// The handler of OptionsManager::OnOptionsChanged.
    void OptionsManager_OnOptionsChanged() { Check(); }

protected:
    void OnEnable() override;
    void OnFirstFrame() override;
    void OnDisable() override;

private:
    engine::Connection optionsChanged;
};

}  // namespace game
