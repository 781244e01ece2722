/*
 * Checks the online menu's parts against a live room client: the canvas that switches panels, the
 * form that creates a room, and the button that depends on the connection. The fixture builds the
 * canvas and a connector directly, without loading a menu scene. Each test waits for a client
 * state and then looks at what the interface shows.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "game/online/OnlineConnector.h"
#include "game/online/OnlineOnlyButton.h"
#include "game/online/UI_OnlineCanvas.h"
#include "game/online/UI_OnlineCreateRoom.h"
#include "tests/game/online/support/OnlineFixture.h"

namespace {

using testing_support::LogLinesContaining;

class OnlineMenuTest : public testing_support::OnlineFixture {
protected:
    // The panels are children of the canvas object, and the canvas gets them before any frame
    // runs. The connector is what brings the client online, so the tests never connect by hand.
    OnlineMenuTest() {
        engine::SceneObject& root = Create("Online Canvas");
        canvas = &root.AddComponent<game::UI_OnlineCanvas>();
        canvas->entrancePanel = &root.CreateChild("Entrance");
        canvas->roomListPanel = &root.CreateChild("Room List");
        Create("Connector").AddComponent<game::OnlineConnector>();
    }

    game::UI_OnlineCanvas* canvas = nullptr;
};

TEST_F(OnlineMenuTest, PanelsFollowTheConnectionAndTheLobby) {
    ASSERT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady(); }));
    EXPECT_TRUE(canvas->entrancePanel->ActiveSelf());
    EXPECT_FALSE(canvas->roomListPanel->ActiveSelf());
    canvas->OpenRoomList();
    // Opening the list takes effect through the lobby, so the panels are compared only once the
    // client has entered it.
    ASSERT_TRUE(RunUntil([&] { return Client().InLobby(); }));
    EXPECT_FALSE(canvas->entrancePanel->ActiveSelf());
    EXPECT_TRUE(canvas->roomListPanel->ActiveSelf());
    canvas->CloseRoomList();
    // Leaving the lobby must not cost the connection, so the wait asks for both: out of the lobby
    // and still ready.
    ASSERT_TRUE(RunUntil([&] { return !Client().InLobby() && Client().IsConnectedAndReady(); }));
    EXPECT_TRUE(canvas->roomListPanel->ActiveSelf());  // leaving the lobby switches nothing
    canvas->LeaveRoom();  // in no room: nothing
    EXPECT_EQ(Client().State(), multiplayer::ClientState::ConnectedToMaster);
}

TEST_F(OnlineMenuTest, CreateRoomPassesTheTypedNameForFourPlayers) {
    ASSERT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady(); }));
    auto& form = Create("Create").AddComponent<game::UI_OnlineCreateRoom>();
    // The form reads the name from this label when CreateRoom() is called, so the text has to be
    // set first.
    form.roomName = &Create("Typed").AddComponent<engine::TextLabel>();
    form.roomName->text = "Slipway";
    form.CreateRoom();
    ASSERT_TRUE(RunUntil([&] { return Client().InRoom(); }));
    EXPECT_EQ(Client().CurrentRoom()->name, "Slipway");
    // The test passes no player limit; the 4 comes from the form.
    EXPECT_EQ(Client().CurrentRoom()->maxPlayers, 4);
    EXPECT_EQ(LogLinesContaining("New room created."), 1u);
}

TEST_F(OnlineMenuTest, AnOnlineOnlyButtonTakesInputOnlyWhileConnectedAndSaysWhyOtherwise) {
    engine::SceneObject& object = Create("Online");
    auto& button = object.AddComponent<engine::Button>();
    engine::SceneObject& note = object.CreateChild("Note");
    object.AddComponent<game::OnlineOnlyButton>().offlineNote = &note;
    // The client is not ready yet after these two frames, which gives the offline case: button
    // locked, note visible.
    StepFrames(2);
    EXPECT_FALSE(button.interactable);
    EXPECT_TRUE(note.ActiveSelf());
    ASSERT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady(); }));
    StepFrames(1);
    EXPECT_TRUE(button.interactable);
    EXPECT_FALSE(note.ActiveSelf());
    // Dropping the connection must bring back the first state, showing that the button follows
    // changes in both directions and does not just unlock once.
    Client().Disconnect();
    ASSERT_TRUE(RunUntil([&] { return !Client().IsConnected(); }));
    // The extra frame gives the button a chance to react to the state the wait just saw.
    StepFrames(1);
    EXPECT_FALSE(button.interactable);
    EXPECT_TRUE(note.ActiveSelf());
}

}  // namespace
