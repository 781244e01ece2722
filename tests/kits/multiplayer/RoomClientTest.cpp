// The room client against a room server in this process over ENet on loopback: connecting, the lobby,
// matchmaking, players and their properties, the master, scene sync with held messages, networked objects
// and car states, and the callback targets.

#include "kits/multiplayer/RoomClient.h"

#include <gtest/gtest.h>

#include "RoomTestKit.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneLoading.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"

namespace multiplayer {
namespace {

using testing::CallbackJournal;
using testing::InProcessRoomServer;
using testing::PumpUntil;

// The fixture puts one room server and three clients under the test's control. A request such as
// JoinRoom only starts something; its outcome reaches the client's journal as a line of text while
// Pump services both ends, so a test asks, pumps until the line is heard, and then checks state.
// Each test gets a fresh server, which is why actor numbers start again at 1 and the numbers in
// the expected lines are fixed.
class RoomClientTest : public ::testing::Test {
protected:
    // One player: a client, the journal of its callbacks and the levels it was told to load. The
    // constructor hands the client a reference to the journal and a lambda holding this, so a Side
    // has to stay at the address where it was built.
    struct Side {
        RoomClient client;
        CallbackJournal journal;
        std::vector<int> loads;  // levels the client was asked to load
        Side() {
            client.AddCallbackTarget(journal);
            // The loader only notes the number. No level counts as loaded until the test calls
            // NotifyLevelLoaded, which lets a test hold a client in the middle of loading for as
            // long as it likes.
            client.SetLevelLoader([this](int level) { loads.push_back(level); });
        }
    };

    /// Connected and welcomed under the nickname.
    Side& Connect(Side& side, const std::string& nickname) {
        // The name is set first because the greeting carries it. The checks below are EXPECT,
        // since the ASSERT macros return without a value and cannot be used in a function that
        // returns one.
        side.client.SetNickname(nickname);
        EXPECT_TRUE(side.client.ConnectUsingSettings(server.Address()));
        // Nothing has been pumped since the request, so the client cannot have got further than
        // Connecting.
        EXPECT_EQ(side.client.State(), ClientState::Connecting);
        EXPECT_TRUE(Pump(side.journal.Heard("connected to master"))) << nickname << " was not welcomed";
        return side;
    }
    // Services the server and all three clients, including those that never connect, until done
    // holds. A false result means the time ran out first, so callers wrap it in ASSERT_TRUE.
    bool Pump(const std::function<bool()>& done) { return PumpUntil(&server, {&a.client, &b.client, &c.client}, done); }
    /// Long enough for anything sent to arrive on loopback.
    void Settle() { PumpUntil(&server, {&a.client, &b.client, &c.client}, [] { return false; }, std::chrono::milliseconds(100)); }

    /// A in room "R" as its master, B in it too.
    void TwoInARoom(RoomOptions options = {}) {
        // A creates the room and B joins it afterwards, so A is actor 1 and B is actor 2. The
        // tests rely on these numbers in their journal lines and view ids.
        Connect(a, "Ana");
        Connect(b, "Bo");
        ASSERT_TRUE(a.client.CreateRoom("R", options));
        // B's request travels on another connection, so without this wait it could reach the
        // server before the room exists.
        ASSERT_TRUE(Pump(a.journal.Heard("room joined")));
        ASSERT_TRUE(b.client.JoinRoom("R"));
        // The two clients hear of the join in separate messages that may arrive in either order,
        // so both views are awaited.
        ASSERT_TRUE(Pump([&] { return b.client.InRoom() && a.journal.Has("player joined 2"); }));
    }

    // Members are destroyed in reverse order: the clients, then the server, then the log capture.
    // The capture is therefore still there for whatever the others log while going down.
    testing_support::LogCapture log;
    InProcessRoomServer server;
    Side a, b, c;
};

// Follows one connection from Disconnected to ready and back. The end is awaited as a callback
// too, with ClientRequest as the cause that sets it apart from a loss or a refusal.
TEST_F(RoomClientTest, ConnectingReachesTheMasterServerAndIsReady) {
    EXPECT_FALSE(a.client.IsConnectedAndReady());
    EXPECT_STREQ(ClientStateName(a.client.State()), "Disconnected");
    Connect(a, "Ana");
    EXPECT_TRUE(a.client.IsConnectedAndReady());
    EXPECT_STREQ(ClientStateName(a.client.State()), "ConnectedToMaster");
    EXPECT_FALSE(a.client.ConnectUsingSettings(server.Address())) << "a second request while connected does nothing";

    a.client.Disconnect();
    ASSERT_TRUE(Pump(a.journal.Heard("disconnected ClientRequest")));
    EXPECT_EQ(a.client.State(), ClientState::Disconnected);
}

// A rename that falls between the greeting and the welcome must not be lost. The pump stops as
// soon as B is in Greeting, the name changes there, and A, already in the room, must see the
// second name when B joins as actor 2.
TEST_F(RoomClientTest, ANicknameSetWhileConnectingIsTheOneOthersSee) {
    Connect(a, "Ana");
    a.client.CreateRoom("R");
    ASSERT_TRUE(Pump(a.journal.Heard("room joined")));
    b.client.SetNickname("First");
    b.client.ConnectUsingSettings(server.Address());
    // The greeting goes out with the first name; the server takes it in only on its next turn.
    ASSERT_TRUE(Pump([&] { return b.client.State() == ClientState::Greeting; }));
    b.client.SetNickname("Second");
    ASSERT_TRUE(Pump(b.journal.Heard("connected to master")));
    b.client.JoinRoom("R");
    ASSERT_TRUE(Pump(a.journal.Heard("player joined 2")));
    EXPECT_EQ(a.client.FindPlayer(2)->nickname, "Second");
}

// The number in a "room list" line is the count of entries received. The first list is empty, and
// the room then shows up with 1 player of 4.
TEST_F(RoomClientTest, TheLobbyListsRoomsWithTheirCountsAndDropsThemWhenTheyGo) {
    Connect(a, "Ana");
    Connect(b, "Bo");
    ASSERT_TRUE(b.client.JoinLobby());
    ASSERT_TRUE(Pump(b.journal.Heard("room list 0")));
    EXPECT_TRUE(b.client.InLobby());
    a.client.CreateRoom("Dusk", {4, true, true, 0, {}});
    ASSERT_TRUE(Pump(b.journal.Heard("room list 1")));
    EXPECT_EQ(b.journal.lastRooms[0], (RoomInfo{"Dusk", true, true, false, 1, 4}));

    a.client.LeaveRoom();
    // A room that goes is announced as an entry marked removedFromList, not as an empty list, so
    // the size stays 1 and the mark is what has to be checked.
    ASSERT_TRUE(Pump([&] { return b.journal.lastRooms.size() == 1 && b.journal.lastRooms[0].removedFromList; }));
    EXPECT_TRUE(a.journal.Has("room left"));
    EXPECT_EQ(a.journal.lines.back(), "connected to master") << "leaving a room returns to the master server";
    b.client.LeaveLobby();
    ASSERT_TRUE(Pump(b.journal.Heard("lobby left")));
}

TEST_F(RoomClientTest, PlayersSeeEachOtherWithActorsNumbersAndTheMaster) {
    TwoInARoom();
    EXPECT_TRUE(a.journal.Has("room created"));
    EXPECT_EQ(a.client.LocalActorNumber(), 1);
    EXPECT_EQ(b.client.LocalActorNumber(), 2);
    EXPECT_TRUE(a.client.IsMasterClient());
    EXPECT_FALSE(b.client.IsMasterClient());
    ASSERT_EQ(b.client.PlayerList().size(), 2u);
    EXPECT_EQ(b.client.PlayerList()[0]->nickname, "Ana");
    EXPECT_TRUE(b.client.PlayerList()[1]->isLocal);
    EXPECT_EQ(a.client.FindPlayer(2)->nickname, "Bo");
    // Player numbers count from 0 while actor numbers count from 1, so actor 1 has number 0 and
    // actor 2 has number 1.
    EXPECT_EQ(b.client.PlayerNumber(1), 0);
    EXPECT_EQ(b.client.PlayerNumber(2), 1);
    // TwoInARoom waited only until A heard of B's arrival. B's number can come in a later message,
    // so it is pumped for instead of checked at once.
    ASSERT_TRUE(Pump([&] { return a.client.PlayerNumber(2) == 1; }));
    EXPECT_TRUE(a.journal.Has("numbers changed"));
}

TEST_F(RoomClientTest, PropertiesAndScoresReachEveryoneButNobodyEditsAnother) {
    TwoInARoom();
    int numberEvents = 0;
    const engine::Connection numbers = a.client.OnPlayerNumbersChanged([&] { ++numberEvents; });

    b.client.SetLocalPlayerProperties({{"IsPlayerReady", true}, {"PlayerLives", std::int32_t{3}}});
    // The score is sent last on purpose: once A hears of it, the properties sent before it must
    // have arrived as well, and the checks below need no wait of their own.
    b.client.SetScore(0);
    ASSERT_TRUE(Pump(a.journal.Heard("player 2 set score")));
    EXPECT_TRUE(PropertyBool(a.client.FindPlayer(2)->customProperties, "IsPlayerReady"));
    EXPECT_EQ(a.client.FindPlayer(2)->customProperties.at("PlayerLives"), PropertyValue(std::int32_t{3}));
    EXPECT_TRUE(b.journal.Has("player 2 set IsPlayerReady")) << "the sender hears its own change when the server took it";

    // Changing another player's properties does go to the server, which answers kNotAllowed. Once
    // the refusal is back the request has been dealt with, so A's unchanged properties mean
    // something.
    b.client.SetPlayerProperties(1, {{"IsPlayerReady", true}});
    ASSERT_TRUE(Pump(b.journal.Heard("refused " + std::to_string(kNotAllowed))));
    EXPECT_FALSE(HasProperty(a.client.FindPlayer(1)->customProperties, "IsPlayerReady"));
    EXPECT_FALSE(a.journal.Has("player 1 set IsPlayerReady"));

    // Room properties are the master's to change. The client knows that B is not the master and
    // returns false without a round trip, unlike the player properties above.
    EXPECT_FALSE(b.client.SetRoomProperties({{"track", std::int32_t{2}}})) << "a guest does not even ask";
    a.client.SetRoomProperties({{"track", std::int32_t{2}}});
    ASSERT_TRUE(Pump(b.journal.Heard("room set track")));
    EXPECT_EQ(PropertyInt(b.client.CurrentRoom()->customProperties, "track"), 2);

    // A third player moves the numbers once more.
    Connect(c, "Cy");
    c.client.JoinRoom("R");
    ASSERT_TRUE(Pump([&] { return numberEvents > 0; }));
}

// A was actor 1 and master, so the role must pass to actor 2. Only the master change is awaited;
// the checks after it count on the news of A's leaving having come no later.
TEST_F(RoomClientTest, TheMasterRoleMovesWhenTheMasterLeaves) {
    TwoInARoom();
    a.client.LeaveRoom();
    ASSERT_TRUE(Pump(b.journal.Heard("master 2")));
    EXPECT_TRUE(b.client.IsMasterClient());
    EXPECT_TRUE(b.journal.Has("player left 1"));
    EXPECT_EQ(b.client.PlayerList().size(), 1u);
}

TEST_F(RoomClientTest, AClientThatGoesAwayLeavesItsRoomAtOnce) {
    TwoInARoom();
    // Held by pointer so that the test can destroy it halfway. It is not one of the fixture's
    // sides, so it has to be pumped by name until it is gone; after the reset the plain Pump is
    // enough.
    auto leaver = std::make_unique<RoomClient>();
    CallbackJournal journal;
    leaver->AddCallbackTarget(journal);
    leaver->ConnectUsingSettings(server.Address());
    ASSERT_TRUE(PumpUntil(&server, {&a.client, leaver.get()}, journal.Heard("connected to master")));
    leaver->JoinRoom("R");
    ASSERT_TRUE(PumpUntil(&server, {&a.client, leaver.get()}, a.journal.Heard("player joined 3")));
    leaver.reset();  // the game quits without leaving the room first
    ASSERT_TRUE(Pump(a.journal.Heard("player left 3"))) << "well before the connection would time out";
}

// Each failure has its own callback and code, and the client can ask again afterwards. The order
// builds the cases: no room at all, then a name in use, then a room for two that B's random join
// fills, which leaves C outside.
TEST_F(RoomClientTest, MatchmakingFailuresComeBackAsTheirCallbacks) {
    Connect(a, "Ana");
    Connect(b, "Bo");
    Connect(c, "Cy");
    a.client.JoinRandomRoom();
    ASSERT_TRUE(Pump(a.journal.Heard("random join failed " + std::to_string(kNoOpenRoom))));
    EXPECT_EQ(a.client.State(), ClientState::ConnectedToMaster);

    a.client.CreateRoom("Pair", {2, true, true, 0, {}});
    ASSERT_TRUE(Pump(a.journal.Heard("room joined")));
    b.client.CreateRoom("Pair");
    ASSERT_TRUE(Pump(b.journal.Heard("create failed " + std::to_string(kRoomNameTaken))));
    b.client.JoinRandomRoom();
    ASSERT_TRUE(Pump([&] { return b.client.InRoom(); }));
    c.client.JoinRoom("Pair");
    ASSERT_TRUE(Pump(c.journal.Heard("join failed " + std::to_string(kRoomFull))));
    c.client.JoinRoom("Nowhere");
    ASSERT_TRUE(Pump(c.journal.Heard("join failed " + std::to_string(kRoomNotFound))));
}

TEST_F(RoomClientTest, APlayerWhoLeftAsInactiveComesBackUnderItsActorNumber) {
    RoomOptions options;
    // Ten seconds for a player to come back, far longer than the test needs, so the place cannot
    // lapse before the rejoin.
    options.playerTtlMs = 10000;
    TwoInARoom(options);
    b.client.LeaveRoom(/*becomeInactive=*/true);
    ASSERT_TRUE(Pump(a.journal.Heard("player left 2 inactive")));
    // An inactive player keeps its record and is still found by actor number, but PlayerList and
    // PlayerCount leave it out, so both give 1 here.
    EXPECT_TRUE(a.client.FindPlayer(2)->isInactive);
    EXPECT_EQ(a.client.PlayerList().size(), 1u);
    EXPECT_EQ(a.client.CurrentRoom()->PlayerCount(), 1);

    // Leaving takes a round trip, and the rejoin can be asked for only once B is back at the
    // master server.
    ASSERT_TRUE(Pump([&] { return b.client.State() == ClientState::ConnectedToMaster; }));
    ASSERT_TRUE(b.client.RejoinRoom("R"));
    ASSERT_TRUE(Pump([&] { return b.client.InRoom(); }));
    // A plain newcomer would have become actor 3; getting 2 again shows that the old place was
    // taken up.
    EXPECT_EQ(b.client.LocalActorNumber(), 2);
    ASSERT_TRUE(Pump([&] { return !a.client.FindPlayer(2)->isInactive; }));
}

TEST_F(RoomClientTest, TheOthersFollowTheMastersLevelAndGetItsObjectsOnceTheyAreThere) {
    TwoInARoom();
    // Both sides switch the sync on before the load, so that A's level is passed on and B follows
    // it.
    a.client.SetAutomaticSceneSync(true);
    b.client.SetAutomaticSceneSync(true);
    a.client.LoadLevel(3);
    // The master's own loader runs inside LoadLevel, so no pumping is needed; B's request comes
    // over the network.
    EXPECT_EQ(a.loads, std::vector<int>{3});
    ASSERT_TRUE(Pump([&] { return b.loads == std::vector<int>{3}; }));
    a.client.NotifyLevelLoaded(3);

    const NetworkedObject* car = a.client.Instantiate("NetworkedCars/Vireo", {1, 0, 2}, engine::Quat(1, 0, 0, 0));
    ASSERT_NE(car, nullptr);
    // View ids come in blocks of 1000 per actor: actor 1's first object is 1 * 1000 + 1 = 1001,
    // and actor 2's first would be 2001.
    EXPECT_EQ(car->viewId, 1001);
    EXPECT_TRUE(car->isMine);
    a.client.RaiseEvent(7, {{"lap", std::int32_t{1}}}, /*forThisScene=*/true);
    // B is still loading level 3: the car and the event wait for it.
    Settle();
    EXPECT_FALSE(b.journal.Has("spawned 1001"));
    EXPECT_FALSE(b.journal.Has("event 7 from 1"));
    // The held messages are handed out inside this call, which is why the checks below follow
    // without a Pump.
    b.client.NotifyLevelLoaded(3);
    EXPECT_TRUE(b.journal.Has("spawned 1001"));
    EXPECT_TRUE(b.journal.Has("event 7 from 1"));
    EXPECT_EQ(b.client.FindObject(1001)->position, engine::Vec3(1, 0, 2));
    EXPECT_EQ(b.client.FindObject(1001)->owner, 1);

    CarState state;
    state.viewId = 1001;
    state.position = {5, 0, 5};
    ASSERT_TRUE(a.client.SendCarState(state));
    ASSERT_TRUE(Pump([&] { return !b.journal.carStates.empty(); }));
    EXPECT_EQ(b.journal.carStates[0].first, 1);
    EXPECT_EQ(b.journal.carStates[0].second.position, engine::Vec3(5, 0, 5));
    // The test set no sequence; the client numbers the states it sends, and the first one carries
    // 1.
    EXPECT_EQ(b.journal.carStates[0].second.sequence, 1u);
    EXPECT_FALSE(b.client.SendCarState(state)) << "nobody sends the state of another player's car";
}

// No level is loaded here, so the cars belong to no scene and nothing holds them back. C joins
// after both were made and must still get them; when A leaves, 1001 goes with it while B's 2001
// stays.
TEST_F(RoomClientTest, LateJoinersGetTheObjectsAndLoseThemWithTheirOwner) {
    TwoInARoom();
    a.client.Instantiate("NetworkedCars/Vireo", {}, engine::Quat(1, 0, 0, 0));
    b.client.Instantiate("NetworkedCars/Kestrel", {}, engine::Quat(1, 0, 0, 0));
    Connect(c, "Cy");
    c.client.JoinRoom("R");
    ASSERT_TRUE(Pump([&] { return c.journal.Has("spawned 1001") && c.journal.Has("spawned 2001"); }));
    a.client.LeaveRoom();
    ASSERT_TRUE(Pump([&] { return c.journal.Has("removed 1001") && b.journal.Has("removed 1001"); }));
    EXPECT_TRUE(a.journal.Has("removed 1001")) << "a client that leaves drops every networked object";
    EXPECT_NE(c.client.FindObject(2001), nullptr);
}

TEST_F(RoomClientTest, ClientsFollowingTheirRuntimesLoadTheMastersSceneThere) {
    struct EmptyScene final : engine::SceneRecipe {
        void Build(engine::Scene&) override {}
    };
    // The registry is shared by the whole process, so the scene is cleared again at the end to
    // keep it out of other tests.
    engine::SceneRegistry::Register(4, "Track", [] { return std::make_unique<EmptyScene>(); });
    TwoInARoom();
    engine::Runtime masterRuntime, guestRuntime;
    a.client.FollowRuntimeScenes(masterRuntime);
    b.client.FollowRuntimeScenes(guestRuntime);
    a.client.SetAutomaticSceneSync(true);
    b.client.SetAutomaticSceneSync(true);

    a.client.LoadLevel(4);
    // The check of the active scene comes after a step of the runtime. LoadedLevel then gives 4
    // although nobody called NotifyLevelLoaded: the client takes it from the runtime it follows.
    masterRuntime.Step(1.0f / 60.0f);
    EXPECT_EQ(masterRuntime.ActiveScene().BuildIndex(), 4);
    EXPECT_EQ(a.client.LoadedLevel(), 4);
    ASSERT_TRUE(Pump([&] {
        // Pump drives only the network, so the guest's runtime is stepped inside the condition;
        // otherwise the requested scene would never get its turn to load.
        guestRuntime.Step(1.0f / 60.0f);
        return b.client.LoadedLevel() == 4;
    }));
    EXPECT_EQ(guestRuntime.ActiveScene().BuildIndex(), 4);
    engine::SceneRegistry::Clear();
}

// The client was never connected, so there is no room to tell and the loader must have run by the
// time LoadLevel returns.
TEST_F(RoomClientTest, OfflineLevelLoadsGoStraightToTheLoader) {
    a.client.LoadLevel(2);
    EXPECT_EQ(a.loads, std::vector<int>{2});
}

TEST_F(RoomClientTest, ATargetRemovedDuringACallbackIsNotCalledAfterwards) {
    // Takes another target off the list while the client is still going through it for the same
    // callback.
    struct Remover final : RoomCallbacks {
        RoomClient* client = nullptr;
        RoomCallbacks* other = nullptr;
        void OnConnectedToMasterServer() override { client->RemoveCallbackTarget(*other); }
    } remover;
    CallbackJournal later;
    remover.client = &a.client;
    remover.other = &later;
    a.client.AddCallbackTarget(remover);
    a.client.AddCallbackTarget(later);
    // Added twice on purpose: the single removal must be enough to silence it. The remover was
    // added earlier, so it is called first and the journal must stay empty.
    a.client.AddCallbackTarget(later);
    Connect(a, "Ana");
    EXPECT_TRUE(later.lines.empty());
}

TEST_F(RoomClientTest, ARegistrationEndsWithItsScopeAndMayOutliveTheClient) {
    CallbackJournal scoped;
    {
        // The registration lasts as long as this object, so the end of the block takes the journal
        // off the client's list.
        const RoomClient::TargetRegistration registration = a.client.RegisterCallbackTarget(scoped);
        Connect(a, "Ana");
    }
    EXPECT_TRUE(scoped.Has("connected to master"));
    a.client.JoinLobby();
    // The fixture's own journal shows that the callback has gone out; only then does its absence
    // from the scoped journal prove anything.
    ASSERT_TRUE(Pump(a.journal.Heard("lobby joined")));
    EXPECT_FALSE(scoped.Has("lobby joined")) << "no callbacks after the registration went";

    RoomClient::TargetRegistration outliving;
    {
        RoomClient shortLived;
        // The inner block destroys the client first, leaving a registration whose client no longer
        // exists.
        outliving = shortLived.RegisterCallbackTarget(scoped);
    }
    outliving.Remove();  // the client is gone; nothing to do and nothing to crash
}

TEST_F(RoomClientTest, AServerThatShutsDownDisconnectsItsClientsWithTheReason) {
    Connect(a, "Ana");
    server.server->Shutdown();
    ASSERT_TRUE(Pump(a.journal.Heard("disconnected ServerClosed")));
    EXPECT_EQ(a.client.LastDisconnectCause(), DisconnectCause::ServerClosed);
}

// A name another player's key holds: the greeting with it ends the connection with the reason in the log, a rename
// to it comes back refused; the key that holds it greets with it on any connection.
TEST_F(RoomClientTest, ANameHeldByAnotherKeyIsRefusedWithTheReason) {
    // Two different keys, set before connecting so that the greeting can carry them. A is welcomed
    // as "alice" first, which ties the name to A's key.
    a.client.SetPlayerKey(mobile::PlayerKey{{0xA1}});
    b.client.SetPlayerKey(mobile::PlayerKey{{0xE7}});
    Connect(a, "alice");
    b.client.SetNickname("alice");
    // Connect is not used here because it expects a welcome, and this greeting has to be turned
    // away.
    ASSERT_TRUE(b.client.ConnectUsingSettings(server.Address()));
    ASSERT_TRUE(Pump(b.journal.Heard("disconnected NameTaken")));
    EXPECT_TRUE(engine::Log::Contains("the room server refused this client: "
                                      "the name \"alice\" belongs to another player"));

    Connect(b, "eve");
    b.client.SetNickname("alice");
    ASSERT_TRUE(Pump(b.journal.Heard("refused " + std::to_string(kNameTaken))));
    EXPECT_TRUE(b.client.IsConnectedAndReady()) << "a refused rename keeps the connection";

    a.client.Disconnect();
    ASSERT_TRUE(Pump(a.journal.Heard("disconnected ClientRequest")));
    // The same key on a different client: the name belongs to the key, not to the connection that
    // first used it. The checks inside Connect are the test.
    c.client.SetPlayerKey(mobile::PlayerKey{{0xA1}});
    Connect(c, "alice");
}

TEST(ConnectionSettingsTest, CommandLineFormsAndTheirErrors) {
    struct Case {
        const char* text;
        std::optional<ConnectionSettings> expected;
    };
    const Case cases[] = {
        {"rooms.example.org", ConnectionSettings{"rooms.example.org", kDefaultServerPort}},
        {"10.0.0.5:9000", ConnectionSettings{"10.0.0.5", 9000}},
        {":9001", ConnectionSettings{"127.0.0.1", 9001}},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:80x", std::nullopt},
        // Two addresses typed into one another: the host part is no host.
        {"127.0.0.1:779127.0.0.1:7777", std::nullopt},
        {"my rooms.example.org", std::nullopt},
        {"rooms..example.org", std::nullopt},
        {"-rooms.example.org", std::nullopt},
        {"300.0.0.1", std::nullopt},
        {"10.0.5", std::nullopt},
        {"room-server-2:7777", ConnectionSettings{"room-server-2", 7777}},
        {"localhost", ConnectionSettings{"localhost", kDefaultServerPort}},
    };
    for (const Case& c : cases) {
        const auto parsed = ConnectionSettings::Parse(c.text);
        // An ASSERT, because the lines below read both optionals; once they agree, a parsed value
        // means there is an expected one too.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->host, c.expected->host) << c.text;
            EXPECT_EQ(parsed->port, c.expected->port) << c.text;
        }
    }
}

TEST(ConnectionSettingsTest, TheSaveNamesTheServerAndMissingValuesMeanThisMachine) {
    engine::Runtime runtime;
    testing_support::MemoryPrefs prefs;
    EXPECT_EQ(ConnectionSettings::FromPreferences().host, "127.0.0.1");
    EXPECT_EQ(ConnectionSettings::FromPreferences().port, kDefaultServerPort);
    // The extra parentheses keep the macro from taking the comma inside the braces as one between
    // its arguments.
    ASSERT_TRUE((ConnectionSettings{"rooms.lan", 9100}.Store()));
    EXPECT_EQ(ConnectionSettings::FromPreferences().host, "rooms.lan");
    EXPECT_EQ(ConnectionSettings::FromPreferences().port, 9100);
    // Written straight to the preferences, since ConnectionSettings holds a 16-bit port and could
    // not carry 70000. Cut down to 16 bits it would become 70000 - 65536 = 4464, a port that looks
    // valid, so the range has to be checked before the conversion.
    engine::PreferenceStore::SetInt(ConnectionSettings::kPortKey, 70000);
    EXPECT_EQ(ConnectionSettings::FromPreferences().port, kDefaultServerPort) << "a stored port out of range is not used";
}

}  // namespace
}  // namespace multiplayer
