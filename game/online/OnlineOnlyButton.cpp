/*
 * Asks the room client for its state every frame instead of listening for callbacks, checking
 * HasClient first because Client() would make a client just to answer.
 */
#include "game/online/OnlineOnlyButton.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "game/online/RoomService.h"

namespace game {

void OnlineOnlyButton::OnFrame() {
    const bool ready = RoomService::HasClient() && RoomService::Client().IsConnectedAndReady();
    if (auto* button = Object().FindComponent<engine::Button>()) button->interactable = ready;
    if (engine::SceneObject* note = offlineNote.Get(); note && note->ActiveSelf() == ready) note->SetActive(!ready);
}

}  // namespace game
