/*
 * Joins the shown room on a click; the handler reads roomName only when clicked, so Initialize may
 * run before or after it is connected.
 */
#include "game/online/RoomListEntry.h"

#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "game/online/RoomService.h"

namespace game {

void RoomListEntry::OnFirstFrame() {
    if (engine::Button* button = JoinRoomButton.Get())
        clicked = button->onClick.Connect([this] {
            multiplayer::RoomClient& client = RoomService::Client();
            if (client.InLobby()) client.LeaveLobby();
            client.JoinRoom(roomName);
        });
}

void RoomListEntry::Initialize(const std::string& name, std::uint8_t currentPlayers, std::uint8_t maxPlayers) {
    roomName = name;
    if (engine::TextLabel* label = RoomNameText.Get()) label->text = name;
    // to_string widens the 8-bit counts to int, so they print as numbers, such as "3 / 4".
    if (engine::TextLabel* label = RoomPlayersText.Get())
        label->text = std::to_string(currentPlayers) + " / " + std::to_string(maxPlayers);
}

}  // namespace game
