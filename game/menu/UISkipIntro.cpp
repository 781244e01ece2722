#include "game/menu/UISkipIntro.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Toggle.h"
#include "game/profile/StoredKeys.h"

namespace game {

void UISkipIntro::OnCreate() { toggle = engine::Handle<engine::Toggle>(Object().FindComponent<engine::Toggle>()); }

void UISkipIntro::OnEnable() {
    // Silently: showing the stored choice is no change of it.
    if (engine::Toggle* shown = toggle.Get()) shown->SetIsOnWithoutNotify(keys::Get(keys::SkipIntro));
}

}  // namespace game
