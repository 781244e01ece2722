#pragma once
// The simple room list: rebuilds one clickable entry per room on every room list the service sends; a click
// hands the room's name to the online connector, which takes the player in.

#include <functional>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "game/online/RoomCallbackRegistration.h"

namespace game {

class UI_OnlineRoom;

class UI_OnlineRooms : public engine::Component, public multiplayer::RoomCallbacks {
public:
    /// Makes one entry as a child of the given object (the scene's entry template).
    std::function<UI_OnlineRoom&(engine::SceneObject& parent)> roomTemplate;
    std::vector<multiplayer::RoomInfo> rooms;  ///< the rooms of the latest update

    void OnRoomListChanged(const std::vector<multiplayer::RoomInfo>& list) override;

protected:
    void OnEnable() override { registration.emplace(*this); }
    void OnDisable() override { registration.reset(); }

private:
    std::optional<RoomCallbackRegistration> registration;
};

}  // namespace game
