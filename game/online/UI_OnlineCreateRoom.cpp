/*
 * Builds the options for a new room and passes them to the shared client, with an empty name if
 * there is no label.
 */
#include "game/online/UI_OnlineCreateRoom.h"

#include "engine/ui/TextLabel.h"
#include "game/online/RoomService.h"

namespace game {

void UI_OnlineCreateRoom::CreateRoom() {
    const engine::TextLabel* label = roomName.Get();
    multiplayer::RoomOptions options;
    options.maxPlayers = kMaxPlayers;
    options.isVisible = true;
    options.isOpen = true;
    RoomService::Client().CreateRoom(label ? label->text : std::string(), options);
}

}  // namespace game
