// The main menu's online panel driven as a player drives it: pointer clicks and Escape on the real menu scene,
// its connector talking to a room server in this process, headless.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/SceneCatalog.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneLoading.h"
#include "engine/input/InputSimulator.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiFrame.h"
#include "engine/ui/UiSystem.h"
#include "game/online/UI_OnlineCanvas.h"
#include "game/online/UI_OnlineLobby.h"
#include "tests/game/online/support/OnlineFixture.h"
#include "tests/support/CatalogueScenes.h"
#include "tests/support/MenuClicks.h"

namespace {

using engine::InputSimulator;
using engine::SceneObject;

constexpr const char* kLobby = "Online/Lobby/Lobby Panels/";

class OnlineMenuFlowTest : public testing_support::OnlineFixture {
protected:
    testing_support::CatalogueScenes scenes;

    void SetUp() override {
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        input = std::make_unique<engine::InputSystem>(runtime);
        runtime.LoadScene(1);
        StepFrames(3);
    }

    /// An object of the menu screen by its path below "Menu Screen", e.g. "Online/Back".
    SceneObject* Find(const std::string& path) { return testing_support::FindByPath(runtime, path); }
    bool Shown(const std::string& path) {
        SceneObject* object = Find(path);
        return object && object->ActiveInHierarchy();
    }
    /// A press and release of the mouse on the middle of the widget, a frame each.
    void Click(const std::string& path) {
        testing_support::ClickMiddle(runtime, Find(path), path, [this] { StepFrames(1); });
    }
    void Tap(engine::Key key) {
        InputSimulator::KeyTap(key);
        StepFrames(1);
    }
    void CreateARoom() {
        Click(std::string(kLobby) + "SelectionPanel/Create Room");
        Click(std::string(kLobby) + "CreateRoomPanel/Create");
        ASSERT_TRUE(RunUntil([&] { return Client().InRoom() && Shown(std::string(kLobby) + "InsideRoomPanel"); }));
    }

    engine::PhysicsWorld physics{runtime};
    std::unique_ptr<engine::InputSystem> input;
    engine::UiSystem ui{runtime};
};

TEST_F(OnlineMenuFlowTest, BackAndEscapeInARoomLeaveItForTheLobbyAndOnlyThenLeaveThePanel) {
    ASSERT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady(); }));  // the menu's connector connects
    StepFrames(1);
    Click("Entrance/Online");
    StepFrames(1);  // the lobby starts with its panel
    ASSERT_TRUE(Shown(std::string(kLobby) + "SelectionPanel"));

    CreateARoom();
    Click("Online/Back");
    EXPECT_TRUE(Shown(std::string(kLobby) + "SelectionPanel"));
    ASSERT_TRUE(RunUntil([&] { return !Client().InRoom() && Client().IsConnectedAndReady(); }));

    CreateARoom();
    Tap(engine::Key::Escape);
    EXPECT_TRUE(Shown(std::string(kLobby) + "SelectionPanel"));
    ASSERT_TRUE(RunUntil([&] { return !Client().InRoom() && Client().IsConnectedAndReady(); }));

    // From the lobby's first panel, BACK takes the player out to the entrance.
    Click("Online/Back");
    EXPECT_FALSE(Shown("Online"));
    EXPECT_TRUE(Shown("Entrance"));
}

TEST_F(OnlineMenuFlowTest, KeysTypeIntoTheRoomNameRatherThanMoveThroughTheMenu) {
    ASSERT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady(); }));
    StepFrames(1);
    Click("Entrance/Online");
    StepFrames(1);
    Click(std::string(kLobby) + "SelectionPanel/Create Room");
    const std::string panel = std::string(kLobby) + "CreateRoomPanel";
    Click(panel + "/Room Name");
    auto* field = Find(panel + "/Room Name")->FindComponent<engine::InputField>();
    ASSERT_TRUE(field->IsFocused());

    field->SetText("");
    InputSimulator::TypeText("Docks");
    StepFrames(1);
    Tap(engine::Key::Backspace);  // deletes, and is no BACK
    Tap(engine::Key::Left);       // moves no focus
    EXPECT_EQ(field->Text(), "Dock");
    EXPECT_TRUE(Shown(panel));
    Tap(engine::Key::Escape);  // ends the typing only
    EXPECT_FALSE(field->IsFocused());
    EXPECT_TRUE(Shown(panel));
    Tap(engine::Key::Escape);
    EXPECT_TRUE(Shown(std::string(kLobby) + "SelectionPanel"));
}

// The online menu's canvas and its four-player form live on the lobby's panels: whatever brings the selection or
// the room list up, exactly one of the seven panels shows.
TEST_F(OnlineMenuFlowTest, TheOnlineMenusCanvasAndQuickFormWorkOnTheLobbysPanels) {
    const char* const panels[] = {"ConnectingPanel", "LoginPanel", "SelectionPanel", "CreateRoomPanel",
                                  "JoinRandomRoomPanel", "RoomListPanel", "InsideRoomPanel"};
    const auto onlyShown = [&](const std::string& wanted) {
        std::string shown;
        for (const char* panel : panels)
            if (Shown(std::string(kLobby) + panel)) shown += (shown.empty() ? "" : ", ") + std::string(panel);
        return shown == wanted ? testing::AssertionSuccess() : testing::AssertionFailure() << "shown: " << shown;
    };
    ASSERT_NE(Find("Online/Lobby")->FindComponent<game::UI_OnlineLobby>(), nullptr);
    auto* canvas = Find("Online/Lobby/Lobby Panels")->FindComponent<game::UI_OnlineCanvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->entrancePanel.Get(), Find(std::string(kLobby) + "SelectionPanel"));
    EXPECT_EQ(canvas->roomListPanel.Get(), Find(std::string(kLobby) + "RoomListPanel"));

    ASSERT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady(); }));
    StepFrames(1);
    Click("Entrance/Online");
    StepFrames(1);
    EXPECT_TRUE(onlyShown("SelectionPanel"));
    canvas->OpenRoomList();  // the canvas's own way into the lobby shows the list once the lobby is joined
    ASSERT_TRUE(RunUntil([&] { return Client().InLobby(); }));
    EXPECT_TRUE(onlyShown("RoomListPanel"));
    Click(std::string(kLobby) + "RoomListPanel/Back");
    ASSERT_TRUE(RunUntil([&] { return !Client().InLobby() && Client().IsConnectedAndReady(); }));
    EXPECT_TRUE(onlyShown("SelectionPanel"));

    Click(std::string(kLobby) + "SelectionPanel/Create Room");
    Find(std::string(kLobby) + "CreateRoomPanel/Room Name")->FindComponent<engine::InputField>()->SetText("Slipway");
    Click(std::string(kLobby) + "CreateRoomPanel/Create For Four");
    ASSERT_TRUE(RunUntil([&] { return Client().InRoom(); }));
    StepFrames(1);
    EXPECT_EQ(Client().CurrentRoom()->name, "Slipway");
    EXPECT_EQ(Client().CurrentRoom()->maxPlayers, 4) << "the quick form asks four, whatever size is typed";
    EXPECT_TRUE(onlyShown("InsideRoomPanel"));
}

}  // namespace
