#pragma once
// The lobby's top line: the room client's connection state, by name, every frame.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TextLabel;
}

namespace game {

class LobbyTopPanel : public engine::Component {
public:
    std::string connectionStatusMessage = "    Connection Status: ";
    engine::Handle<engine::TextLabel> ConnectionStatusText;

protected:
    void OnFrame() override;
};

}  // namespace game
