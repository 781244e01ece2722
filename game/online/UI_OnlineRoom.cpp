#include "game/online/UI_OnlineRoom.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"

namespace game {

void UI_OnlineRoom::OnCreate() { button = Object().FindComponent<engine::Button>(); }

// Taken again: the button may have been added after the entry.
void UI_OnlineRoom::OnDestroy() {
    button = Object().FindComponent<engine::Button>();
    if (engine::Button* own = button.Get()) own->onClick.RemoveAll();
}

// The list wires an entry in the call that makes it, before the entry's own start.
engine::Button* UI_OnlineRoom::Button() {
    if (!button) button = Object().FindComponent<engine::Button>();
    return button.Get();
}

void UI_OnlineRoom::SetRoomName(const std::string& name) {
    roomName = name;
    if (engine::TextLabel* label = roomNameText.Get()) label->text = name;
}

}  // namespace game
