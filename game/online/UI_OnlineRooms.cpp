/*
 * Rebuilds the room entries from scratch for each list received, and routes an entry's click to
 * the online connector.
 */
#include "game/online/UI_OnlineRooms.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "game/online/OnlineConnector.h"
#include "game/online/UI_OnlineRoom.h"

namespace game {

void UI_OnlineRooms::OnRoomListChanged(const std::vector<multiplayer::RoomInfo>& list) {
    engine::Log::Info("online", std::to_string(list.size()));
    rooms = list;
    // Whatever is below the list now goes, entry or not; the entries made below stay.
    engine::SceneObject& own = Object();
    // Counting upwards relies on Destroy leaving the child indices unchanged during the loop; if
    // children left at once, every second one would be skipped.
    for (std::size_t i = 0; i < own.ChildCount(); ++i) engine::Runtime::Current().Destroy(own.Child(i));
    if (!roomTemplate) return;
    for (const multiplayer::RoomInfo& room : rooms) {
        UI_OnlineRoom& entry = roomTemplate(Object());
        if (engine::Button* button = entry.Button())
            button->onClick.Add([room] {
                // `room` is captured by value, since the next list replaces `rooms`.
                if (OnlineConnector* connector = OnlineConnector::Instance()) connector->OnClickJoinRoom(room.name);
            });
        entry.SetRoomName(room.name);
    }
}

}  // namespace game
