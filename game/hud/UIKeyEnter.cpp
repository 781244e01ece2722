/*
 * Finds the button on its own object once, at the first frame, then polls the input and raises the
 * button's click event directly.
 */
#include "game/hud/UIKeyEnter.h"

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"

namespace game {

void UIKeyEnter::OnFirstFrame() { buttonMe = engine::Handle<engine::Button>(Object().FindComponent<engine::Button>()); }

void UIKeyEnter::OnFrame() {
    if (!engine::Input::GetButtonDown(inputName)) return;
    if (engine::Button* button = buttonMe.Get()) button->onClick.Raise();
}

}  // namespace game
