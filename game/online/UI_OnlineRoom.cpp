/*
 * Shows a room's name and keeps the button's connection so that OnDestroy can end it.
 */
#include "game/online/UI_OnlineRoom.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"

namespace game {

void UI_OnlineRoom::OnCreate() { button = engine::Handle<engine::Button>(Object().FindComponent<engine::Button>()); }

void UI_OnlineRoom::OnDestroy() { clicked.Disconnect(); }

void UI_OnlineRoom::SetRoomName(const std::string& name) {
    roomName = name;
    if (engine::TextLabel* label = roomNameText.Get()) label->text = name;
}

void UI_OnlineRoom::OnClick(std::function<void()> listener) {
    // Looks again when the handle is empty, so a listener can be added before OnCreate ran;
    // without a button it is dropped.
    if (!button) button = engine::Handle<engine::Button>(Object().FindComponent<engine::Button>());
    if (engine::Button* own = button.Get()) clicked = own->onClick.Connect(std::move(listener));
}

}  // namespace game
