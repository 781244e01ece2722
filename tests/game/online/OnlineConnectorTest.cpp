/*
 * Exercises the online connector with a room client and a room server that share this process. The
 * fixture points the room settings at its server and registers a menu as scene 1; each test loads
 * that scene, then steps frames until the client reaches the state it waits for. The server
 * answers only when pumped, so waiting goes through RunUntil, which pumps it, steps the runtime
 * and services the extra clients in turn. Outcomes are read from the client, the connector's
 * status lines, the menu button and the captured log.
 */
#include "game/online/OnlineConnector.h"

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoading.h"
#include "engine/ui/Button.h"
#include "game/menu/MainMenuManager.h"
#include "game/online/RoomService.h"
#include "kits/mobile/ScriptedGamesServices.h"
#include "tests/kits/multiplayer/RoomTestKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using game::OnlineConnector;
using game::RoomService;
using multiplayer::testing::InProcessRoomServer;

// Counts messages, not occurrences: one message holding the text twice counts once. The count
// covers the whole captured log, so it adds up over a test; a second connection attempt is checked
// as 2, not 1.
std::size_t LinesContaining(const std::string& part) {
    const auto messages = engine::Log::Messages();
    return static_cast<std::size_t>(
        std::count_if(messages.begin(), messages.end(), [&](const std::string& m) { return m.find(part) != std::string::npos; }));
}

// Giving rfind the position 0 lets it match only at the start of the line. Callers can so look for
// "Ping: " without knowing the number behind it, but "Players in the room: 3" would also accept
// 30.
bool HasLine(const game::ConnectionStatus& status, const std::string& prefix) {
    return std::any_of(status.lines.begin(), status.lines.end(),
                       [&](const game::ConnectionStatus::Line& line) { return line.text.rfind(prefix, 0) == 0; });
}

/// A scene with the connector (and, optionally, a menu whose ONLINE button it governs), against a room
/// server in this process.
class OnlineConnectorTest : public testing_support::RuntimeFixture {
protected:
    // Members are initialised before this body runs, so the server already has an address to give.
    // The settings must be in place before a scene is loaded, because the connector connects at
    // start. The recipe keeps a pointer to the fixture and builds a new menu on each load.
    OnlineConnectorTest() {
        RoomService::OverrideSettings(server->Address());
        engine::SceneRegistry::Register(1, "Menu", [this] { return std::make_unique<MenuRecipe>(*this); });
    }

    // Hands the build back to the fixture, so that the new menu can leave its button handle there
    // for the tests.
    struct MenuRecipe final : engine::SceneRecipe {
        explicit MenuRecipe(OnlineConnectorTest& test) : test(test) {}
        void Build(engine::Scene& scene) override { test.BuildMenu(scene); }
        OnlineConnectorTest& test;
    };
    void BuildMenu(engine::Scene& scene) {
            engine::SceneObject& menu = scene.CreateObject("Main Menu");
            auto& garage = menu.AddComponent<game::MainMenuManager>();
            auto& button = scene.CreateObject("Online").AddComponent<engine::Button>();
            garage.multiplayerButton = &button;
            // Replaced on each build, so after a reload the tests look at the new menu's button,
            // not the one that went with the old scene.
            onlineButton = engine::Handle<engine::Button>(&button);
            engine::SceneObject& online = scene.CreateObject("Online Menu");
            // Starts hidden, which is why the status is not shown until a test activates this
            // object.
            online.SetActive(false);
            garage.onlineMenu = &online;
            // Each load of the menu adds a connector of its own; the reload test relies on this to
            // show that only the first survives.
            scene.CreateObject("Connector").AddComponent<OnlineConnector>().playerName = "Tester";
    }

    /// Steps frames (which service the client) and the server until `done` holds.
    bool RunUntil(const std::function<bool()>& done, int frames = 600) {
        // The condition is checked after each step, never before the first. With the 2 ms sleep,
        // 600 frames wait at least 1.2 seconds and 60 frames at least 0.12 seconds before giving
        // up.
        for (int i = 0; i < frames; ++i) {
            if (server) server->Pump();
            StepFrames(1);
            for (auto& other : others) other->Service();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    multiplayer::RoomClient& Client() { return RoomService::Client(); }

    testing_support::LogCapture log;
    testing_support::MemoryPrefs prefs;
    std::unique_ptr<InProcessRoomServer> server = std::make_unique<InProcessRoomServer>();
    engine::Handle<engine::Button> onlineButton;
    // Declared after the server, so these clients are destroyed before it.
    std::vector<std::unique_ptr<multiplayer::RoomClient>> others;
};

TEST_F(OnlineConnectorTest, ConnectsAtStartAndUnlocksTheMenuButtonOnlyOnceReady) {
    runtime.LoadScene(1);
    // Plain frames leave the server unpumped, so it cannot have answered yet and the connecting
    // state can be checked reliably.
    StepFrames(2);
    // Before the server answered: in the player's words, no retry while it is still trying, no ping yet.
    const game::ConnectionStatus before = OnlineConnector::Instance()->Status();
    EXPECT_FALSE(before.showConnectButton);
    ASSERT_FALSE(before.lines.empty());
    EXPECT_EQ(before.lines.front().text, "Connecting...");
    EXPECT_FALSE(HasLine(before, "Ping: "));
    EXPECT_FALSE(HasLine(before, "Players in the room: "));
    EXPECT_FALSE(onlineButton->interactable);
    EXPECT_EQ(LinesContaining("ConnectNow()"), 1u);

    ASSERT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady(); }));
    // Readiness may arrive within the very frame that ended the wait; one more frame lets the
    // button follow it.
    StepFrames(1);
    EXPECT_TRUE(onlineButton->interactable);
    EXPECT_EQ(Client().Nickname(), "Tester");
    EXPECT_EQ(LinesContaining("Now this client is connected and could join a room."), 1u);
    const game::ConnectionStatus after = OnlineConnector::Instance()->Status();
    EXPECT_FALSE(after.showConnectButton);
    EXPECT_EQ(after.lines.front().text, "Online");
    EXPECT_TRUE(HasLine(after, "Ping: "));

    // Drawn in the online menus only.
    EXPECT_FALSE(OnlineConnector::StatusShown());
    game::MainMenuManager::Instance()->onlineMenu->SetActive(true);
    EXPECT_TRUE(OnlineConnector::StatusShown());
}

TEST_F(OnlineConnectorTest, AnOfflineRuntimeConnectsOnlyWhenAskedTo) {
    // Has to come before the load, since the connector would otherwise connect at start.
    RoomService::StayOffline();
    runtime.LoadScene(1);
    // Long enough for a connection asked for at start to be made.
    EXPECT_FALSE(RunUntil([&] { return Client().State() != multiplayer::ClientState::Disconnected; }, 60));
    EXPECT_EQ(LinesContaining("ConnectNow()"), 0u);
    EXPECT_TRUE(OnlineConnector::Instance()->Status().showConnectButton);
    EXPECT_FALSE(onlineButton->interactable);

    OnlineConnector::Instance()->Connect();
    EXPECT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady(); }));
}

TEST_F(OnlineConnectorTest, ASignedInPlayerIsKnownInTheRoomsByTheAccountsName) {
    auto services = std::make_unique<mobile::ScriptedGamesServices>();
    // The name differs from the "Tester" set on the connector, so the nickname shows which of the
    // two wins.
    services->account = mobile::PlayerAccount{"id-7", "Marisol", ""};
    mobile::GamesServices::Install(std::move(services));
    runtime.LoadScene(1);
    ASSERT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady(); }));
    EXPECT_EQ(Client().Nickname(), "Marisol");
    mobile::GamesServices::Install(nullptr);
}

// The player names another room server in the options: the connection moves there, not before it is asked.
TEST_F(OnlineConnectorTest, AnotherServerNamedInTheOptionsTakesTheConnectionThere) {
    runtime.LoadScene(1);
    ASSERT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady(); }));
    OnlineConnector::Instance()->FollowSettings();  // nothing changed: the connection stays
    StepFrames(2);
    EXPECT_TRUE(Client().IsConnectedAndReady());
    EXPECT_EQ(server->server->ClientCount(), 1u);

    InProcessRoomServer second;
    RoomService::OverrideSettings(second.Address());
    OnlineConnector::Instance()->FollowSettings();
    // RunUntil pumps only the fixture's server, so the condition pumps the second one. Readiness
    // alone would not prove the move, as the client may still be ready on the first server; the
    // second server's count does.
    ASSERT_TRUE(RunUntil([&] {
        second.Pump();
        return Client().IsConnectedAndReady() && second.server->ClientCount() == 1;
    }));
    // The first server notices that its client has gone only while it is pumped.
    for (int i = 0; i < 20; ++i) server->Pump();
    EXPECT_EQ(server->server->ClientCount(), 0u) << "the first server was left";
}

// A server named during a room's race waits for the room to be left: the race keeps its server.
TEST_F(OnlineConnectorTest, AServerNamedInARoomIsFollowedOnceTheRoomIsLeft) {
    runtime.LoadScene(1);
    ASSERT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady(); }));
    ASSERT_TRUE(Client().CreateRoom("Harbour"));
    ASSERT_TRUE(RunUntil([&] { return Client().InRoom(); }));

    InProcessRoomServer second;
    RoomService::OverrideSettings(second.Address());
    OnlineConnector::Instance()->FollowSettings();
    // The second server is pumped here so that it could take a client; its count of 0 then means
    // that none came.
    for (int i = 0; i < 10; ++i) {
        second.Pump();
        StepFrames(1);
    }
    EXPECT_TRUE(Client().InRoom());
    EXPECT_EQ(second.server->ClientCount(), 0u);

    // FollowSettings is not called again: the request made inside the room must take effect by
    // itself after leaving.
    Client().LeaveRoom();
    ASSERT_TRUE(RunUntil([&] {
        second.Pump();
        return Client().IsConnectedAndReady() && second.server->ClientCount() == 1;
    }));
}

TEST_F(OnlineConnectorTest, CountsThePlayersOfTheRoomItIsIn) {
    runtime.LoadScene(1);
    ASSERT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady(); }));
    ASSERT_TRUE(Client().CreateRoom("Harbour"));
    ASSERT_TRUE(RunUntil([&] { return Client().InRoom(); }));
    for (int i = 0; i < 2; ++i) {
        // These are bare clients without a connector, serviced by RunUntil.
        others.push_back(std::make_unique<multiplayer::RoomClient>());
        others.back()->ConnectUsingSettings(server->Address());
    }
    ASSERT_TRUE(RunUntil([&] { return others[0]->IsConnectedAndReady() && others[1]->IsConnectedAndReady(); }));
    for (auto& other : others) other->JoinRoom("Harbour");
    // The fixture's own client plus the two others make 3.
    ASSERT_TRUE(RunUntil([&] { return Client().PlayerList().size() == 3; }));
    EXPECT_TRUE(HasLine(OnlineConnector::Instance()->Status(), "Players in the room: 3"));
    EXPECT_EQ(LinesContaining("Now this client is in a room."), 1u);
    EXPECT_EQ(LinesContaining("New room created."), 1u);

    // A second room of the same name is refused, and the refusal is logged with its code.
    Client().LeaveRoom();
    // The two other clients stay behind and keep the room alive, so its name is still taken when
    // it is asked for again.
    ASSERT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady() && !Client().InRoom(); }));
    Client().CreateRoom("Harbour");
    ASSERT_TRUE(RunUntil([&] { return LinesContaining("New room create failed with error code: ") == 1; }));
}

TEST_F(OnlineConnectorTest, AMenuLoadedAgainKeepsOneConnectorAndOneConnection) {
    runtime.LoadScene(1);
    ASSERT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady(); }));
    OnlineConnector* first = OnlineConnector::Instance();
    runtime.LoadScene(1);
    StepFrames(3);
    runtime.LoadScene(1);
    StepFrames(3);
    EXPECT_EQ(OnlineConnector::Instance(), first);
    std::size_t connectors = 0;
    // Both scenes are searched, so a duplicate is found whether it went with the menu or was kept
    // across loads.
    for (engine::Scene* scene : {&runtime.ActiveScene(), &runtime.PersistentScene()})
        for (engine::SceneObject* object : scene->Objects())
            if (object->FindComponent<OnlineConnector>()) ++connectors;
    EXPECT_EQ(connectors, 1u);
    EXPECT_EQ(LinesContaining("ConnectNow()"), 1u);
    // Three loads unload two menus, the first and the second; the third is still active.
    EXPECT_EQ(LinesContaining("Scene Unloaded"), 2u);
    EXPECT_TRUE(Client().IsConnectedAndReady());
    // The new menu's button follows the connection too.
    EXPECT_TRUE(onlineButton->interactable);
}

TEST_F(OnlineConnectorTest, AFailedConnectionIsLoggedWithItsCauseAndConnectTriesAgain) {
    // 256 is above the 255 that one part of an IPv4 address can hold, so the attempt fails on the
    // address while the port stays valid.
    RoomService::OverrideSettings({"256.0.0.1", server->Address().port});  // no such address
    runtime.LoadScene(1);
    // Waits for a disconnection of whatever cause, so a wrong cause shows up in the next check
    // instead of as a timeout.
    ASSERT_TRUE(RunUntil([] { return LinesContaining("OnDisconnected(") == 1; }));
    EXPECT_EQ(LinesContaining("OnDisconnected(InvalidAddress)"), 1u);
    EXPECT_TRUE(OnlineConnector::Instance()->Status().showConnectButton);
    EXPECT_EQ(OnlineConnector::Instance()->Status().lines.front().text, "Offline");
    EXPECT_FALSE(onlineButton->interactable);
    RoomService::OverrideSettings(server->Address());
    OnlineConnector::Instance()->Connect();
    // One attempt at start and one from Connect make 2; the failed connection was not retried in
    // between.
    EXPECT_EQ(LinesContaining("ConnectNow()"), 2u);
    ASSERT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady(); }));
}

}  // namespace
