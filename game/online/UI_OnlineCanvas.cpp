/*
 * Turns the room client's connection and lobby callbacks into panel changes, and the menu's
 * buttons into client calls. Opening the room list only asks to join the lobby; the panel changes
 * when OnLobbyJoined arrives.
 */
#include "game/online/UI_OnlineCanvas.h"

#include "engine/core/SceneObject.h"

namespace game {
namespace {

void SetShown(const engine::Handle<engine::SceneObject>& panel, bool shown) {
    if (engine::SceneObject* object = panel.Get()) object->SetActive(shown);
}

}  // namespace

void UI_OnlineCanvas::OpenRoomList() { RoomService::Client().JoinLobby(); }

void UI_OnlineCanvas::CloseRoomList() { RoomService::Client().LeaveLobby(); }

void UI_OnlineCanvas::LeaveRoom() {
    multiplayer::RoomClient& client = RoomService::Client();
    if (client.InRoom()) client.LeaveRoom(/*becomeInactive=*/true);
}

void UI_OnlineCanvas::OnConnectedToMasterServer() {
    if (showPanel) {
        // Only the panel to show is passed on; hiding the other is left to the switcher.
        if (engine::SceneObject* panel = entrancePanel.Get()) showPanel(*panel);
        return;
    }
    SetShown(entrancePanel, true);
    SetShown(roomListPanel, false);
}

void UI_OnlineCanvas::OnLobbyJoined() {
    if (showPanel) {
        if (engine::SceneObject* panel = roomListPanel.Get()) showPanel(*panel);
        return;
    }
    SetShown(entrancePanel, false);
    SetShown(roomListPanel, true);
}

}  // namespace game
