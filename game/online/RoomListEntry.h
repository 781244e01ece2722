#pragma once
// One line of the lobby's room list: the room's name and how full it is; its button takes the player in.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"

namespace engine {
class Button;
class TextLabel;
}  // namespace engine

namespace game {

class RoomListEntry : public engine::Component {
public:
    engine::Handle<engine::TextLabel> RoomNameText;
    engine::Handle<engine::TextLabel> RoomPlayersText;
    engine::Handle<engine::Button> JoinRoomButton;

    void Initialize(const std::string& name, std::uint8_t currentPlayers, std::uint8_t maxPlayers);
    const std::string& RoomName() const { return roomName; }

protected:
    void OnFirstFrame() override;

private:
    std::string roomName;
    engine::Connection clicked;
};

}  // namespace game
