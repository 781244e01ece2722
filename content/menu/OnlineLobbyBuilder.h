#pragma once
// Builds the main menu's online panel: the connection line on top and the lobby's seven panels (connecting,
// login, selection, create room, joining at random, the room list, inside the room) wired to LobbyMainPanel, with
// the online menu's canvas over the selection and the room list and its four-player form on the create panel.

namespace engine {
class SceneObject;
}
namespace game {
class LobbyMainPanel;
}

namespace content {

class OnlineLobbyBuilder {
public:
    OnlineLobbyBuilder() = delete;

    /// Fills `panel` (the menu's online panel, 1920 x 1080 canvas units); the lobby steps the menu's BACK.
    static game::LobbyMainPanel& Build(engine::SceneObject& panel);
};

}  // namespace content
