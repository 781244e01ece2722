#pragma once
// The online menu's panel switcher: the entrance panel once connected to the master server, the room list once
// in the lobby; its buttons open and close the room list and leave the room. In the garage its panels are the
// lobby's selection and room list, shown through the lobby's own switcher.

#include <functional>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/online/RoomCallbackRegistration.h"

namespace engine {
class SceneObject;
}

namespace game {

class UI_OnlineCanvas : public engine::Component, public multiplayer::RoomCallbacks {
public:
    engine::Handle<engine::SceneObject> entrancePanel;
    engine::Handle<engine::SceneObject> roomListPanel;
    /// Set when the two panels belong to a menu with a switcher of its own (the lobby's, showing one panel of
    /// seven): the panel to show goes through it, so one switcher decides what shows. Unset, the canvas
    /// activates and deactivates its two panels itself.
    std::function<void(engine::SceneObject&)> showPanel;

    /// Joins the lobby, which makes the service send room lists.
    void OpenRoomList();
    void CloseRoomList();
    /// Leaves the room as an inactive player, when in one.
    void LeaveRoom();

    void OnConnectedToMasterServer() override;
    void OnLobbyJoined() override;

protected:
    void OnEnable() override { registration.emplace(*this); }
    void OnDisable() override { registration.reset(); }

private:
    std::optional<RoomCallbackRegistration> registration;
};

}  // namespace game
