#include "game/online/UI_OnlineRooms.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "game/online/OnlineConnector.h"
#include "game/online/UI_OnlineRoom.h"

namespace game {

void UI_OnlineRooms::OnRoomListChanged(const std::vector<multiplayer::RoomInfo>& list) {
    engine::Log::Info("online", std::to_string(list.size()));
    rooms = list;
    // Every child there is now goes, entries or not; the ones made below stay.
    for (std::size_t i = 0; i < Object().ChildCount(); ++i) engine::Runtime::Current().Destroy(Object().Child(i));
    if (!roomTemplate) return;
    for (const multiplayer::RoomInfo& room : rooms) {
        UI_OnlineRoom& entry = roomTemplate(Object());
        const std::string name = room.name;
        entry.OnClick([name] {
            if (OnlineConnector* connector = OnlineConnector::Instance()) connector->OnClickJoinRoom(name);
        });
        entry.SetRoomName(room.name);
    }
}

}  // namespace game
