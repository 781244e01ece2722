// The room client against a server that breaks the server's own rules, scripted message by message: a welcome
// of another protocol version, numbers no server hands out, and messages that would take the client's own car.
// Each is refused, counted under its kind and warned about once; the good traffic around them still works.

#include "kits/multiplayer/RoomClient.h"

#include <deque>
#include <limits>
#include <set>

#include <gtest/gtest.h>

#include "RoomTestKit.h"
#include "engine/core/Log.h"
#include "kits/multiplayer/ProtocolNames.h"
#include "tests/support/LogCapture.h"

namespace multiplayer {
namespace {

/// A connection whose server side is the test: what it Delivers arrives at the next Service.
class ScriptedServer final : public ClientTransport {
public:
    void Deliver(const ServerMessage& message) { inbox.push_back(Encode(message)); }

    bool Connect(const std::string& host, std::uint16_t port) override {
        connects.push_back(host + ":" + std::to_string(port));
        connecting = true;
        return true;
    }
    bool Poll(TransportEvent& event) override {
        event = {};
        if (connecting) {
            connecting = false;
            event.kind = TransportEvent::Kind::Connected;
            return true;
        }
        if (inbox.empty()) return false;
        current = std::move(inbox.front());
        inbox.pop_front();
        event.kind = TransportEvent::Kind::Received;
        event.data = current;
        return true;
    }
    void Send(Channel, std::span<const std::uint8_t> bytes) override {
        if (auto decoded = DecodeClientMessage(bytes); decoded.message) sent.push_back(*decoded.message);
    }
    void Disconnect() override {}
    void Reset() override { inbox.clear(); }
    void Flush() override {}
    int RoundTripMs() const override { return 0; }

    std::vector<std::string> connects;  ///< every address connected to, in order
    std::vector<ClientMessage> sent;

private:
    bool connecting = false;
    std::deque<std::vector<std::uint8_t>> inbox;
    std::vector<std::uint8_t> current;
};

ObjectInstantiated Made(std::int32_t owner, std::int32_t viewId, std::int32_t level = 3) {
    return {owner, {viewId, "NetworkedCars/Vireo", {9, 9, 9}, engine::Quat(1, 0, 0, 0), level}};
}
CarStateRelayed Relayed(std::int32_t sender, std::int32_t viewId) {
    CarState state;
    state.viewId = viewId;
    return {sender, state};
}
PlayerRecord Record(std::int32_t actor, std::int8_t number) {
    return {actor, "P" + std::to_string(actor), false, number, {}};
}
RoomJoined Joined(std::int32_t localActor, std::uint8_t maxPlayers = 4, std::int32_t level = 3) {
    RoomJoined joined;
    joined.name = "R";
    joined.maxPlayers = maxPlayers;
    joined.localActor = localActor;
    joined.masterActor = 2;
    joined.level = level;
    joined.players = {Record(localActor, 0), Record(2, 1)};
    return joined;
}

class RoomClientHostileServerTest : public ::testing::Test {
protected:
    RoomClientHostileServerTest() {
        client.AddCallbackTarget(journal);
        client.SetLevelLoader([](int) {});
        client.ConnectUsingSettings({"127.0.0.1", 7790});
    }
    void Serve(const ServerMessage& message) {
        server.Deliver(message);
        client.Service();
    }
    /// Welcomed and in room "R" as actor 1, with actor 2 as the master, in level 3 with an own car 1001.
    void InTheRoomWithACar() {
        Serve(Welcome{});
        Serve(Joined(1));
        client.NotifyLevelLoaded(3);
        ASSERT_TRUE(client.InRoom());
        const NetworkedObject* car = client.Instantiate("NetworkedCars/Kestrel", {1, 0, 1}, engine::Quat(1, 0, 0, 0));
        ASSERT_NE(car, nullptr);
        ASSERT_EQ(car->viewId, 1001);
        journal.lines.clear();
    }
    static int Warnings() {
        int count = 0;
        for (const std::string& line : engine::Log::Messages(engine::LogLevel::Warning))
            count += line.rfind("refused a message from the room server: ", 0) == 0 ? 1 : 0;
        return count;
    }

    testing_support::LogCapture log;
    std::unique_ptr<ScriptedServer> made = std::make_unique<ScriptedServer>();
    ScriptedServer& server = *made;
    RoomClient client{std::move(made), [] { return std::uint64_t{0}; }};
    testing::CallbackJournal journal;
};

TEST_F(RoomClientHostileServerTest, AWelcomeOfAnotherProtocolVersionEndsTheConnection) {
    Serve(Welcome{kProtocolVersion + 1});
    EXPECT_EQ(client.State(), ClientState::Disconnected);
    EXPECT_EQ(client.LastDisconnectCause(), DisconnectCause::ProtocolMismatch);
    EXPECT_EQ(journal.lines, std::vector<std::string>{"disconnected ProtocolMismatch"});
    EXPECT_TRUE(engine::Log::Contains("the room server speaks room protocol 4, the game speaks 3; update the game "
                                      "or the server"));
}

struct HostileRow {
    const char* what;
    ServerMessage message;
    ServerFault fault;
};

TEST_F(RoomClientHostileServerTest, ForgedNumbersAndClaimsOnTheOwnCarAreRefusedWithOneWarningPerKind) {
    InTheRoomWithACar();
    const std::vector<HostileRow> rows = {
        {"another player's spawn under the own car's id", Made(2, 1001), ServerFault::ForeignViewId},
        {"the own car spawned again under its own id", Made(1, 1001), ServerFault::OwnObjectClaimed},
        {"a spawn under an id outside every block", Made(2, 2000), ServerFault::ForeignViewId},
        {"another player's state for the own car", Relayed(2, 1001), ServerFault::ForeignViewId},
        {"the own car's state relayed back", Relayed(1, 1001), ServerFault::OwnObjectClaimed},
        {"the own any-scene car removed", ObjectDestroyed{1002}, ServerFault::OwnObjectClaimed},
        {"a player without an actor number", PlayerEntered{Record(0, 2)}, ServerFault::ActorOutOfRange},
        {"an actor whose view ids overflow", PlayerEntered{Record(kMaxActorNumber + 1, 2)},
         ServerFault::ActorOutOfRange},
        {"a spawn by actor -5", Made(-5, -4999), ServerFault::ActorOutOfRange},
        {"an event from nobody", EventRaised{0, {7, -1, {}}}, ServerFault::ActorOutOfRange},
        {"a master that is nobody", MasterChanged{0}, ServerFault::ActorOutOfRange},
        {"a player number 8", PlayerEntered{Record(3, 8)}, ServerFault::PlayerNumberOutOfRange},
        {"a player number -2", PlayerNumbers{{{2, -2}}}, ServerFault::PlayerNumberOutOfRange},
        {"a level load below 0", LevelLoaded{-1}, ServerFault::LevelOutOfRange},
        {"a spawn for level -2", Made(2, 2001, -2), ServerFault::LevelOutOfRange},
        {"an event for level -7", EventRaised{2, {7, -7, {}}}, ServerFault::LevelOutOfRange},
        {"a room joined in level -2", Joined(1, 4, -2), ServerFault::LevelOutOfRange},
        {"a room for 9", Joined(1, 9), ServerFault::RoomSizeOutOfRange},
        {"a room joined as actor 0", Joined(0), ServerFault::ActorOutOfRange},
        {"a negative score", PlayerPropertiesChanged{2, {{std::string(kScoreKey), -1}}}, ServerFault::ScoreOutOfRange},
        {"a player entering with a negative score",
         PlayerEntered{{3, "P3", false, 2, {{std::string(kScoreKey), std::numeric_limits<std::int32_t>::min()}}}},
         ServerFault::ScoreOutOfRange},
        {"a finish of negative points", EventRaised{2, {kFinishEventCode, 3, {{std::string(kFinishPointsKey), -5}}}},
         ServerFault::ScoreOutOfRange},
    };
    // The any-scene car of the row that removes it: made while no scene was loaded.
    client.NotifyLevelLoaded(-1);
    ASSERT_EQ(client.Instantiate("NetworkedCars/Kestrel", {}, engine::Quat(1, 0, 0, 0))->viewId, 1002);
    client.NotifyLevelLoaded(3);
    journal.lines.clear();

    std::set<ServerFault> kinds;
    for (int round = 0; round < 2; ++round)
        for (const HostileRow& row : rows) {
            SCOPED_TRACE(row.what);
            const int before = client.RefusedMessages(row.fault);
            Serve(row.message);
            EXPECT_EQ(client.RefusedMessages(row.fault), before + 1);
            kinds.insert(row.fault);
        }
    EXPECT_TRUE(journal.lines.empty()) << journal.lines.front();
    EXPECT_TRUE(journal.carStates.empty());
    EXPECT_EQ(Warnings(), static_cast<int>(kinds.size())) << "one warning per kind, not one per message";

    const NetworkedObject* car = client.FindObject(1001);
    ASSERT_NE(car, nullptr);
    EXPECT_TRUE(car->isMine);
    EXPECT_EQ(car->owner, 1);
    EXPECT_EQ(car->path, "NetworkedCars/Kestrel");
    EXPECT_NE(client.FindObject(1002), nullptr);
    EXPECT_EQ(client.CurrentRoom()->level, 3);
    EXPECT_EQ(client.PlayerList().size(), 2u);
    EXPECT_EQ(client.PlayerNumber(2), 1);

    // What a server keeping the rules sends still arrives.
    Serve(Made(2, 2001));
    Serve(Relayed(2, 2001));
    Serve(PlayerEntered{Record(3, 2)});
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"spawned 2001", "player joined 3", "numbers changed"}));
    EXPECT_EQ(journal.carStates.size(), 1u);
}

// A state no car can be in would reach the interpolation and the physics as it is: it is dropped as malformed,
// as the server drops it from a client.
TEST_F(RoomClientHostileServerTest, ACarStateBeyondTheWorldNeverReachesTheCar) {
    InTheRoomWithACar();
    Serve(Made(2, 2001));
    CarStateRelayed far = Relayed(2, 2001);
    far.state.position = {3e38f, 0.0f, 0.0f};
    CarStateRelayed unturned = Relayed(2, 2001);
    unturned.state.rotation = engine::Quat(0, 0, 0, 0);
    Serve(far);
    Serve(unturned);
    EXPECT_TRUE(journal.carStates.empty());
    EXPECT_EQ(engine::Log::Messages(engine::LogLevel::Warning),
              std::vector<std::string>{"dropped a malformed message from the server (out of range)"});
    Serve(Relayed(2, 2001));
    EXPECT_EQ(journal.carStates.size(), 1u);
}

TEST_F(RoomClientHostileServerTest, TheOwnSceneCarGoesWithItsSceneNotAtTheServersWord) {
    InTheRoomWithACar();
    Serve(Made(2, 2001));
    Serve(Made(3, 3001, -1));
    // A server of the rules removes the scene's objects just before it tells of the next scene.
    Serve(ObjectDestroyed{1001});
    EXPECT_NE(client.FindObject(1001), nullptr) << "the own car is not the server's to remove";
    Serve(ObjectDestroyed{2001});
    Serve(LevelLoaded{4});
    EXPECT_EQ(client.FindObject(1001), nullptr);
    EXPECT_EQ(client.FindObject(2001), nullptr);
    EXPECT_NE(client.FindObject(3001), nullptr) << "another player's object waits for the server's word";
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"spawned 2001", "spawned 3001", "removed 2001", "removed 1001"}));
    EXPECT_EQ(Warnings(), 0);
}

// A redirect answers the client's own join: the client goes to the named server, greets, asks for the room there, and
// the lobby hears nothing of the new connection, only that the room was joined.
TEST_F(RoomClientHostileServerTest, ARedirectOfTheOwnJoinIsFollowedWithoutAWordToTheLobby) {
    Serve(Welcome{});
    journal.lines.clear();
    ASSERT_TRUE(client.JoinRoom("R"));
    Serve(Redirected{"R", "10.0.0.7", 27016});
    ASSERT_EQ(server.connects.back(), "10.0.0.7:27016");
    ASSERT_FALSE(server.sent.empty());  // connected there at once, and greeted
    EXPECT_TRUE(std::holds_alternative<Hello>(server.sent.back()));
    EXPECT_EQ(client.State(), ClientState::JoiningRoom);
    Serve(Welcome{});
    ASSERT_TRUE(std::holds_alternative<JoinRoom>(server.sent.back()));
    EXPECT_EQ(std::get<JoinRoom>(server.sent.back()).name, "R");
    EXPECT_EQ(client.State(), ClientState::JoiningRoom);
    Serve(Joined(1));
    EXPECT_TRUE(client.InRoom());
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"room joined", "numbers changed"}));
}

// Followed only as the answer to the client's own join of that room, and once: a server cannot send the client,
// and its player key, anywhere at will.
TEST_F(RoomClientHostileServerTest, ARedirectNobodyAskedForIsNotFollowed) {
    Serve(Welcome{});
    Serve(Redirected{"R", "10.0.0.7", 27016});  // no join asked for
    ASSERT_TRUE(client.JoinRoom("R"));
    Serve(Redirected{"Other", "10.0.0.7", 27016});  // another room than the one asked for
    EXPECT_EQ(server.connects.size(), 1u);
    Serve(Redirected{"R", "10.0.0.7", 27016});
    Serve(Welcome{});
    // A second redirect of the same join is not followed either: the join fails rather than going round.
    journal.lines.clear();
    Serve(Redirected{"R", "10.0.0.8", 27016});
    EXPECT_EQ(server.connects, (std::vector<std::string>{"127.0.0.1:7790", "10.0.0.7:27016"}));
    EXPECT_EQ(client.State(), ClientState::ConnectedToMaster);
    EXPECT_EQ(journal.lines.size(), 1u);
}

}  // namespace
}  // namespace multiplayer
