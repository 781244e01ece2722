#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "game/online/OnlineConnector.h"
#include "game/online/OnlineOnlyButton.h"
#include "game/online/UI_OnlineCanvas.h"
#include "game/online/UI_OnlineCreateRoom.h"
#include "game/online/UI_OnlineRoom.h"
#include "game/online/UI_OnlineRooms.h"
#include "tests/game/online/support/OnlineFixture.h"

namespace {

using testing_support::LogLinesContaining;

class OnlineMenuTest : public testing_support::OnlineFixture {
protected:
    OnlineMenuTest() {
        engine::SceneObject& root = Create("Online Canvas");
        canvas = &root.AddComponent<game::UI_OnlineCanvas>();
        canvas->entrancePanel = &root.CreateChild("Entrance");
        canvas->roomListPanel = &root.CreateChild("Room List");
        list = &canvas->roomListPanel->CreateChild("Rooms").AddComponent<game::UI_OnlineRooms>();
        list->roomTemplate = [](engine::SceneObject& parent) -> game::UI_OnlineRoom& {
            engine::SceneObject& entry = parent.CreateChild("Entry");
            entry.AddComponent<engine::Button>();
            auto& room = entry.AddComponent<game::UI_OnlineRoom>();
            room.roomNameText = &entry.CreateChild("Name").AddComponent<engine::TextLabel>();
            return room;
        };
        Create("Connector").AddComponent<game::OnlineConnector>();
    }
    std::size_t Entries() const { return list->Object().ChildCount(); }
    game::UI_OnlineRoom& Entry(std::size_t index) const {
        return *list->Object().Child(index).FindComponent<game::UI_OnlineRoom>();
    }
    static multiplayer::RoomInfo Listing(std::string name, bool removed = false) {
        multiplayer::RoomInfo room;
        room.name = std::move(name);
        room.removedFromList = removed;
        return room;
    }

    game::UI_OnlineCanvas* canvas = nullptr;
    game::UI_OnlineRooms* list = nullptr;
};

TEST_F(OnlineMenuTest, PanelsFollowTheConnectionAndTheLobby) {
    ASSERT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady(); }));
    EXPECT_TRUE(canvas->entrancePanel->ActiveSelf());
    EXPECT_FALSE(canvas->roomListPanel->ActiveSelf());
    canvas->OpenRoomList();
    ASSERT_TRUE(RunUntil([&] { return Client().InLobby(); }));
    EXPECT_FALSE(canvas->entrancePanel->ActiveSelf());
    EXPECT_TRUE(canvas->roomListPanel->ActiveSelf());
    canvas->CloseRoomList();
    ASSERT_TRUE(RunUntil([&] { return !Client().InLobby() && Client().IsConnectedAndReady(); }));
    EXPECT_TRUE(canvas->roomListPanel->ActiveSelf());  // leaving the lobby switches nothing
    canvas->LeaveRoom();  // in no room: nothing
    EXPECT_EQ(Client().State(), multiplayer::ClientState::ConnectedToMaster);
}

TEST_F(OnlineMenuTest, EveryUpdateRebuildsTheListFromItsRoomsAlone) {
    StepFrames(1);
    list->OnRoomListChanged({Listing("A"), Listing("B"), Listing("Gone", /*removed=*/true)});
    StepFrames(1);
    ASSERT_EQ(Entries(), 3u);  // the removed one too: only the name is read
    EXPECT_EQ(Entry(2).roomNameText->text, "Gone");
    list->OnRoomListChanged({Listing("A"), Listing("B"), Listing("C")});
    list->OnRoomListChanged({Listing("A"), Listing("B"), Listing("C")});
    StepFrames(1);
    EXPECT_EQ(Entries(), 3u);
    EXPECT_EQ(Entry(2).roomName, "C");
    list->OnRoomListChanged({});
    StepFrames(1);
    EXPECT_EQ(Entries(), 0u);
    EXPECT_GE(LogLinesContaining("0"), 1u);
    EXPECT_EQ(engine::Log::Messages().back(), "0");
}

TEST_F(OnlineMenuTest, AClickedEntryTakesThePlayerIntoItsRoom) {
    multiplayer::RoomClient& host = Other("Host");
    host.CreateRoom("Pier");
    ASSERT_TRUE(RunUntil([&] { return host.InRoom() && Client().IsConnectedAndReady(); }));
    canvas->OpenRoomList();
    ASSERT_TRUE(RunUntil([&] { return Entries() == 1; }));
    StepFrames(1);
    Entry(0).GetButton()->PointerClick();
    ASSERT_TRUE(RunUntil([&] { return Client().InRoom(); }));
    EXPECT_EQ(Client().CurrentRoom()->name, "Pier");
}

TEST_F(OnlineMenuTest, CreateRoomPassesTheTypedNameForFourPlayers) {
    ASSERT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady(); }));
    auto& form = Create("Create").AddComponent<game::UI_OnlineCreateRoom>();
    form.roomName = &Create("Typed").AddComponent<engine::TextLabel>();
    form.roomName->text = "Slipway";
    form.CreateRoom();
    ASSERT_TRUE(RunUntil([&] { return Client().InRoom(); }));
    EXPECT_EQ(Client().CurrentRoom()->name, "Slipway");
    EXPECT_EQ(Client().CurrentRoom()->maxPlayers, 4);
    EXPECT_EQ(LogLinesContaining("New room created."), 1u);
}

TEST_F(OnlineMenuTest, AnOnlineOnlyButtonTakesInputOnlyWhileConnectedAndSaysWhyOtherwise) {
    engine::SceneObject& object = Create("Online");
    auto& button = object.AddComponent<engine::Button>();
    engine::SceneObject& note = object.CreateChild("Note");
    object.AddComponent<game::OnlineOnlyButton>().offlineNote = &note;
    StepFrames(2);
    EXPECT_FALSE(button.interactable);
    EXPECT_TRUE(note.ActiveSelf());
    ASSERT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady(); }));
    StepFrames(1);
    EXPECT_TRUE(button.interactable);
    EXPECT_FALSE(note.ActiveSelf());
    Client().Disconnect();
    ASSERT_TRUE(RunUntil([&] { return !Client().IsConnected(); }));
    StepFrames(1);
    EXPECT_FALSE(button.interactable);
    EXPECT_TRUE(note.ActiveSelf());
}

}  // namespace
