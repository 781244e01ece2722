// The simple room list: each room list the service sends is logged by its size and shown exactly, one entry per
// room, rebuilt from nothing; an entry hands its room to the online connector.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "game/online/OnlineConnector.h"
#include "game/online/UI_OnlineRoom.h"
#include "game/online/UI_OnlineRooms.h"
#include "tests/game/online/support/OnlineFixture.h"

namespace {

using multiplayer::RoomInfo;

RoomInfo Room(std::string name, bool open = true, bool removed = false) {
    RoomInfo room;
    room.name = std::move(name);
    room.open = open;
    room.removedFromList = removed;
    room.playerCount = 1;
    room.maxPlayers = 4;
    return room;
}

class SimpleRoomListTest : public testing_support::OnlineFixture {
protected:
    SimpleRoomListTest() {
        list = &Create("Rooms").AddComponent<game::UI_OnlineRooms>();
        list->roomTemplate = [](engine::SceneObject& parent) -> game::UI_OnlineRoom& {
            engine::SceneObject& entry = parent.CreateChild("Room");
            entry.AddComponent<engine::Button>();
            auto& room = entry.AddComponent<game::UI_OnlineRoom>();
            room.roomNameText = &entry.CreateChild("Name").AddComponent<engine::TextLabel>();
            return room;
        };
        StepFrames(1);
    }
    /// The names the entries show, in order, once the frame's removals are done.
    std::vector<std::string> Shown() {
        StepFrames(1);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < list->Object().ChildCount(); ++i) {
            const engine::SceneObject& child = list->Object().Child(i);
            const auto* entry = child.FindComponent<game::UI_OnlineRoom>();
            names.push_back(entry ? entry->roomNameText->text : "(" + child.Name() + ")");
        }
        return names;
    }
    game::UI_OnlineRoom& Entry(std::size_t i) { return *list->Object().Child(i).FindComponent<game::UI_OnlineRoom>(); }

    game::UI_OnlineRooms* list = nullptr;
};

TEST_F(SimpleRoomListTest, EachListIsShownExactlyAndLoggedBySize) {
    list->Object().CreateChild("Caption");  // not an entry: it goes with the first list all the same
    list->OnRoomListChanged({Room("Harbour"), Room("Closed", false), Room("Gone", true, true)});
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Harbour", "Closed", "Gone"})) << "only the name is read";
    EXPECT_EQ(list->rooms.size(), 3u);
    EXPECT_EQ(Entry(2).roomName, "Gone");

    list->OnRoomListChanged({Room("Docks"), Room("Harbour")});
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Docks", "Harbour"})) << "a room left out of the latest list goes";

    // Two lists within one frame: the first one's entries go with the second.
    const std::vector<RoomInfo> three = {Room("A"), Room("B"), Room("C")};
    list->OnRoomListChanged(three);
    list->OnRoomListChanged(three);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"A", "B", "C"}));

    engine::Log::ClearMemory();
    list->OnRoomListChanged({});
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(list->rooms.empty());
    EXPECT_EQ(engine::Log::Messages(), std::vector<std::string>{"0"});
}

// The connector takes the player into the room clicked; without one a click does nothing, and an entry that goes
// takes its button's listeners with it.
TEST_F(SimpleRoomListTest, AClickedEntryTakesThePlayerIntoItsRoomThroughTheConnector) {
    multiplayer::RoomClient& host = Other("Host");
    multiplayer::RoomOptions options;
    options.maxPlayers = 4;
    ASSERT_TRUE(host.CreateRoom("Harbour", options));
    ASSERT_TRUE(RunUntil([&] { return host.InRoom(); }));

    list->OnRoomListChanged({Room("Harbour")});
    ASSERT_EQ(Shown().size(), 1u);
    Entry(0).Button()->PointerClick();  // no connector yet
    StepFrames(1);

    Create("Connector").AddComponent<game::OnlineConnector>();
    ASSERT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady(); }));
    EXPECT_FALSE(Client().InRoom());
    list->OnRoomListChanged({});
    Client().JoinLobby();
    ASSERT_TRUE(RunUntil([&] { return Client().InLobby() && list->rooms.size() == 1; }));
    ASSERT_EQ(Shown(), std::vector<std::string>{"Harbour"});
    engine::Button& button = *Entry(0).Button();
    EXPECT_EQ(button.onClick.HandlerCount(), 1u);
    button.PointerClick();
    ASSERT_TRUE(RunUntil([&] { return Client().InRoom(); }));
    EXPECT_EQ(Client().CurrentRoom()->name, "Harbour");

    runtime.Destroy(Entry(0));  // the entry alone goes: its button stays, without the list's listener
    StepFrames(1);
    EXPECT_EQ(button.onClick.HandlerCount(), 0u) << "the entry that went left a listener behind";
}

}  // namespace
