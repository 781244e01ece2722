/*
 * Passes the menu's requests to the room client and switches panels only in the callbacks, so
 * opening the room list shows it once the lobby is joined, not at the click.
 */
#include "game/online/UI_OnlineCanvas.h"

#include "engine/core/SceneObject.h"

namespace game {
namespace {

// A panel whose handle is empty is skipped.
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
    SetShown(entrancePanel, true);
    SetShown(roomListPanel, false);
}

void UI_OnlineCanvas::OnLobbyJoined() {
    SetShown(entrancePanel, false);
    SetShown(roomListPanel, true);
}

}  // namespace game
