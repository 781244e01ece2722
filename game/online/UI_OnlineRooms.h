#pragma once
// The simple room list: at every room list the service sends, the list logs how many rooms it holds and rebuilds
// itself, one entry per room of that list, each handing its room's name to the online connector when clicked.
//
// It shows exactly the latest list, whatever each room's flags say. The game's room server sends a joining lobby
// member every listed room and then only the rooms that changed, so the lobby the garage shows uses the
// PagedRoomList, which keeps what earlier lists said; this list is for a service that sends whole lists.

#include <functional>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "game/online/RoomCallbackRegistration.h"
#include "kits/multiplayer/RoomTypes.h"

namespace engine {
class SceneObject;
}

namespace game {

class UI_OnlineRoom;

class UI_OnlineRooms : public engine::Component, public multiplayer::RoomCallbacks {
public:
    /// Makes one entry as a child of the given object (the list's own), as the scene lays entries out.
    std::function<UI_OnlineRoom&(engine::SceneObject& parent)> roomTemplate;
    /// The rooms of the latest list, in its order; empty until the first.
    std::vector<multiplayer::RoomInfo> rooms;

    void OnRoomListChanged(const std::vector<multiplayer::RoomInfo>& list) override;

protected:
    void OnEnable() override { registration.emplace(*this); }
    void OnDisable() override { registration.reset(); }

private:
    std::optional<RoomCallbackRegistration> registration;
};

}  // namespace game
