#pragma once
// Creates a room from the typed name: listed, open, for up to four players.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TextLabel;
}

namespace game {

class UI_OnlineCreateRoom : public engine::Component {
public:
    static constexpr int kMaxPlayers = 4;

    engine::Handle<engine::TextLabel> roomName;  ///< holds the name the player typed

    /// Creates and enters the room named by `roomName`'s text, passed on unchanged (an empty one included).
    void CreateRoom();
};

}  // namespace game
