// The room server's rules: limits, actor and player numbers, the master, inactive places and their time to
// live, cached objects for late joiners, scene sync, the lobby, and the checks that keep clients honest.

#include "kits/multiplayer/RoomServer.h"

#include <gtest/gtest.h>

#include "RecordingServerTransport.h"
#include "engine/core/Log.h"
#include "tests/support/LogCapture.h"

namespace multiplayer {
namespace {

// Runs a whole RoomServer in memory, with no sockets and no real time. A test plays the clients:
// it encodes their messages, hands them to the server as transport events, and reads the answers
// from the recording transport's inbox for each peer. The clock moves only when a test moves it,
// and Advance also ticks the server, which is when places expire and lobby news goes out. Reading
// is part of the bookkeeping: All leaves an inbox as it was, while Take, Inbox and ClearAll empty
// it, so the order of reads decides what a later check still sees.
class RoomServerTest : public ::testing::Test {
protected:
    // The settings are a parameter so that a derived fixture can start the same server with
    // tighter limits. The transport and the directory are declared before the server because it is
    // built from them.
    explicit RoomServerTest(ServerSettings settings = Settings()) : server(transport, directory, settings) {}

    static TransportEvent Event(TransportEvent::Kind kind, PeerId peer) {
        TransportEvent event;
        event.kind = kind;
        event.peer = peer;
        return event;
    }
    static ServerSettings Settings() {
        ServerSettings settings;
        settings.seed = 7;
        return settings;
    }

    /// A client that connected and was welcomed under a nickname; returns its peer id.
    PeerId Join(std::string nickname) {
        // Peer ids count up from 1 and are not reused within a test, so each inbox belongs to one
        // connection.
        const PeerId peer = nextPeer++;
        server.Handle(Event(TransportEvent::Kind::Connected, peer), now);
        Send(peer, Hello{kProtocolMagic, kProtocolVersion, std::move(nickname)});
        // Fails the test if the server did not welcome the client, and empties the inbox so that
        // later checks start after the greeting.
        Take<Welcome>(peer);
        return peer;
    }
    void Send(PeerId peer, const ClientMessage& message) { SendBytes(peer, Encode(message)); }
    void SendBytes(PeerId peer, const std::vector<std::uint8_t>& bytes) {
        TransportEvent event = Event(TransportEvent::Kind::Received, peer);
        event.data = bytes;
        server.Handle(event, now);
    }
    void Connect(PeerId peer) { server.Handle(Event(TransportEvent::Kind::Connected, peer), now); }
    void Lose(PeerId peer) { server.Handle(Event(TransportEvent::Kind::Disconnected, peer), now); }
    // Moves the clock before the tick, so the server sees the new time. Changing `now` by itself
    // moves time for the next message without running the timed work.
    void Advance(std::uint64_t ms) {
        now += ms;
        server.Tick(now);
    }

    /// Everything the peer got since the last look, and forgets it.
    std::vector<ServerMessage> Inbox(PeerId peer) { return std::exchange(transport.inbox[peer], {}); }
    // Copies the matching messages and leaves the inbox as it was, so several kinds can be read
    // from the same batch, one after another.
    template <class T>
    std::vector<T> All(PeerId peer) {
        std::vector<T> found;
        for (const ServerMessage& m : transport.inbox[peer])
            if (const T* t = std::get_if<T>(&m)) found.push_back(*t);
        return found;
    }
    /// The one message of type T the peer got; fails the test when there is none.
    template <class T>
    T Take(PeerId peer) {
        const auto found = All<T>(peer);
        // This clears messages of the other kinds too. A test that needs two kinds from one batch
        // reads the first with All and only the last with Take.
        transport.inbox[peer].clear();
        if (found.empty()) {
            ADD_FAILURE() << "expected a message of kind " << ServerMessage(T{}).index();
            // ADD_FAILURE does not end the test, so a default message is returned to let the
            // caller carry on to its own checks.
            return T{};
        }
        // The newest one counts when several came, for instance the player numbers after the
        // latest change instead of those from an earlier join.
        return found.back();
    }

    /// A room named `name` made by `master`, with `others` joined after it.
    RoomJoined MakeRoom(PeerId master, const std::string& name, std::uint8_t maxPlayers = 8, std::uint32_t ttlMs = 0) {
        Send(master, CreateRoom{name, maxPlayers, true, true, ttlMs, {}});
        return Take<RoomJoined>(master);
    }
    RoomJoined Enter(PeerId peer, const std::string& name) {
        // The 0 is the rejoin token: the peer joins as a newcomer and does not claim a place it
        // held before.
        Send(peer, JoinRoom{name, 0});
        // Take also throws away what follows the join message, such as the cached objects. A test
        // that wants to see those sends JoinRoom itself.
        return Take<RoomJoined>(peer);
    }
    void ClearAll() {
        transport.inbox.clear();
        // The channel records go together with the messages, so that the front of a peer's list is
        // the channel of the first message after this call.
        transport.channels.clear();
    }

    testing_support::LogCapture log;
    testing::RecordingServerTransport transport;
    InMemoryRoomDirectory directory;
    RoomServer server;
    PeerId nextPeer = 1;
    std::uint64_t now = 1000;
};

TEST_F(RoomServerTest, RoomsHoldTwoToEightPlayers) {
    const PeerId creator = Join("A");
    struct Case {
        std::uint8_t maxPlayers;
        bool made;
    };
    // Both edges are tried on either side: 1 and 9 are refused, 2 and 8 accepted. 0 and 255 are
    // the ends of what the one-byte field can carry.
    for (const Case c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{8, true}, Case{9, false}, Case{255, false}}) {
        // The limit is part of the name, giving R0, R1, R2 and so on, so no case can fail because
        // its room name is taken.
        Send(creator, CreateRoom{"R" + std::to_string(c.maxPlayers), c.maxPlayers, true, true, 0, {}});
        const auto inbox = Inbox(creator);
        ASSERT_EQ(inbox.size(), c.made ? 2u : 1u) << int(c.maxPlayers);  // joined and the numbers, or the failure
        EXPECT_EQ(std::holds_alternative<RoomJoined>(inbox[0]), c.made) << int(c.maxPlayers);
        // The creator has to be outside a room again, or the next request would be refused for its
        // state instead of its limit.
        if (c.made) Send(creator, LeaveRoom{});
        Inbox(creator);
    }
}

TEST_F(RoomServerTest, ANinthPlayerIsRefusedAndNobodyHearsOfIt) {
    std::vector<PeerId> players;
    for (int i = 0; i < 8; ++i) players.push_back(Join("P" + std::to_string(i)));
    MakeRoom(players[0], "Full");
    // The creator is actor 1, so players[1] becomes actor 2 and players[7] actor 8, which fills
    // the room.
    for (int i = 1; i < 8; ++i) EXPECT_EQ(Enter(players[i], "Full").localActor, i + 1) << "actor numbers count from 1";
    ClearAll();

    const PeerId ninth = Join("Ninth");
    Send(ninth, JoinRoom{"Full", 0});
    const auto failed = Take<OperationFailed>(ninth);
    EXPECT_EQ(failed.code, kRoomFull);
    // A random join asks for no particular room, so a full one is simply not a candidate and the
    // answer is that no room is open, not that the room is full.
    Send(ninth, JoinRandomRoom{});
    EXPECT_EQ(Take<OperationFailed>(ninth).code, kNoOpenRoom);
    for (const PeerId p : players) EXPECT_TRUE(Inbox(p).empty()) << "player " << p << " heard of the refused one";
    EXPECT_EQ(server.DescribeRoom("Full")->members.size(), 8u);
}

TEST_F(RoomServerTest, PlayerNumbersTakeTheLowestFreeOneAndAreAnnounced) {
    const PeerId a = Join("A"), b = Join("B"), c = Join("C");
    MakeRoom(a, "R");
    Enter(b, "R");
    Enter(c, "R");
    Send(b, LeaveRoom{});
    // A, B and C hold numbers 0, 1 and 2 as actors 1, 2 and 3. Take returns the newest
    // announcement, the one sent after B left, where C comes second.
    const auto afterLeave = Take<PlayerNumbers>(a).numbers;
    ASSERT_EQ(afterLeave.size(), 2u);
    EXPECT_EQ(afterLeave[1].actor, 3);
    EXPECT_EQ(afterLeave[1].number, 2) << "the others keep their numbers";
    const PeerId d = Join("D");
    const RoomJoined joined = Enter(d, "R");
    EXPECT_EQ(joined.localActor, 4) << "actor numbers are not reused";
    // Members are listed by actor number, not by player number: actors 1, 3 and 4 hold the numbers
    // 0, 2 and 1.
    const auto members = server.DescribeRoom("R")->members;
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].number, 0);
    EXPECT_EQ(members[1].number, 2);
    EXPECT_EQ(members[2].number, 1) << "the newcomer takes the number the leaver freed";
    const auto numbers = Take<PlayerNumbers>(a).numbers;
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_EQ(numbers[2].actor, 4);
    EXPECT_EQ(numbers[2].number, 1);
}

TEST_F(RoomServerTest, TheMasterMovesToTheLowestActivePlayerWhenItLeaves) {
    const PeerId a = Join("A"), b = Join("B"), c = Join("C");
    EXPECT_EQ(MakeRoom(a, "R", 3, 60000).masterActor, 1);
    EXPECT_EQ(Enter(b, "R").masterActor, 1);
    Enter(c, "R");
    ClearAll();

    // Leaving as inactive keeps the place for the room's 60000 ms, but an inactive player cannot
    // be master, so the role passes to actor 2.
    Send(a, LeaveRoom{/*becomeInactive=*/true});
    EXPECT_EQ(Take<MasterChanged>(c).actor, 2);
    Lose(b);  // a lost connection leaves as inactive too
    EXPECT_EQ(Take<MasterChanged>(c).actor, 3);

    // The first player coming back does not take the role back.
    const PeerId back = Join("A again");
    // The peer gives no rejoin token, so it counts as a newcomer. Two inactive places and C
    // already make up the three the room allows.
    Send(back, JoinRoom{"R", 0});
    EXPECT_EQ(Take<OperationFailed>(back).code, kRoomFull) << "inactive players keep their places";
    EXPECT_EQ(server.DescribeRoom("R")->masterActor, 3);
}

TEST_F(RoomServerTest, AnInactivePlaceLastsItsTimeToLiveAndCanBeTakenBack) {
    const PeerId a = Join("A"), b = Join("B");
    MakeRoom(a, "R", 2, 5000);
    // The token in this answer is what later claims the same place, so the whole message is kept
    // and not just the actor number.
    const RoomJoined joined = Enter(b, "R");
    Send(b, Instantiate{2001, "NetworkedCars/Vireo", {}, engine::Quat(1, 0, 0, 0), -1});
    ClearAll();

    Send(b, LeaveRoom{/*becomeInactive=*/true});
    EXPECT_TRUE(Take<PlayerLeft>(a).inactive);
    // 4000 of the 5000 ms have passed, so the place and the car 2001 are still there.
    Advance(4000);
    EXPECT_TRUE(All<ObjectDestroyed>(a).empty()) << "an inactive player's objects stay";

    const PeerId back = Join("B again");
    // The token puts a different connection back into the old place: it gets the same actor
    // number, and the others see that actor enter again.
    Send(back, JoinRoom{"R", joined.rejoinToken});
    const RoomJoined rejoined = Take<RoomJoined>(back);
    EXPECT_EQ(rejoined.localActor, joined.localActor);
    EXPECT_EQ(Take<PlayerEntered>(a).player.actor, joined.localActor);

    // The second absence gets a full time to live of its own. The 4000 ms of the first do not
    // count: at 4999 nothing happens, and one more millisecond ends it.
    Send(back, LeaveRoom{/*becomeInactive=*/true});
    ClearAll();
    Advance(4999);
    EXPECT_TRUE(Inbox(a).empty());
    Advance(1);
    const auto left = All<PlayerLeft>(a);
    ASSERT_EQ(left.size(), 1u);
    // A place that runs out is announced by a second PlayerLeft, now with inactive false, which
    // tells the others that the player is gone for good.
    EXPECT_FALSE(left[0].inactive);
    EXPECT_EQ(All<ObjectDestroyed>(a).size(), 1u) << "the objects go with the place";

    const PeerId late = Join("Late");
    Send(late, JoinRoom{"R", joined.rejoinToken});
    // The room has a free place by now, yet the answer is kNotAllowed: a token that matches no
    // place is refused and does not turn into an ordinary join.
    EXPECT_EQ(Take<OperationFailed>(late).code, kNotAllowed) << "an expired token takes nothing back";
}

TEST_F(RoomServerTest, ARoomOfInactivePlayersClosesWhenTheLastPlaceExpires) {
    const PeerId a = Join("A");
    MakeRoom(a, "R", 4, 1000);
    Lose(a);
    // The only player is inactive, but its place still holds the room open.
    EXPECT_EQ(server.RoomCount(), 1u);
    // The time to live ends when exactly 1000 ms have passed, not one millisecond later. With the
    // last place gone the room closes and its name leaves the directory.
    Advance(1000);
    EXPECT_EQ(server.RoomCount(), 0u);
    EXPECT_FALSE(directory.Find("R"));
}

TEST_F(RoomServerTest, LateJoinersGetTheCachedObjectsInOrderAndTheyGoWithTheirOwner) {
    const PeerId a = Join("A"), b = Join("B");
    MakeRoom(a, "R");
    Enter(b, "R");
    Send(a, Instantiate{1001, "NetworkedCars/A", {1, 0, 0}, engine::Quat(1, 0, 0, 0), 2});
    Send(b, Instantiate{2001, "NetworkedCars/B", {2, 0, 0}, engine::Quat(1, 0, 0, 0), 2});
    Send(a, Instantiate{1002, "NetworkedCars/A2", {3, 0, 0}, engine::Quat(1, 0, 0, 0), 2});
    // A destroyed object leaves the cache as well, so D must not hear of 1002 at all, neither as
    // created nor as destroyed.
    Send(a, DestroyObject{1002});
    // B gets 1001 and 1002 from A, but not its own 2001 back.
    EXPECT_EQ(All<ObjectInstantiated>(b).size(), 2u) << "the others hear of each object";

    const PeerId c = Join("C");
    Enter(c, "R");
    // The join message is taken by Enter; the cached objects follow it.
    Send(c, SetNickname{"C"});
    ClearAll();
    const PeerId d = Join("D");
    // Sent by hand because Enter would empty the inbox, and with it the cached objects that this
    // test is about.
    Send(d, JoinRoom{"R", 0});
    const auto objects = All<ObjectInstantiated>(d);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].object.viewId, 1001);
    EXPECT_EQ(objects[0].owner, 1);
    EXPECT_EQ(objects[1].object.viewId, 2001);

    ClearAll();
    Send(b, LeaveRoom{});
    // The car of the player who left goes at once, since this room was made with a time to live of
    // 0. A's 1001 stays and is the one object counted below.
    const auto destroyed = All<ObjectDestroyed>(d);
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].viewId, 2001);
    EXPECT_EQ(server.DescribeRoom("R")->objectCount, 1u);
}

TEST_F(RoomServerTest, TheMastersLevelLoadReachesTheOthersAndLateJoiners) {
    const PeerId a = Join("A"), b = Join("B");
    MakeRoom(a, "R");
    Enter(b, "R");
    // The object belongs to level 1, so the move to level 3 has to drop it from the cache.
    // Otherwise a late joiner would be told of something from a scene the room has left.
    Send(a, Instantiate{1001, "Menu/Thing", {}, engine::Quat(1, 0, 0, 0), 1});
    ClearAll();
    Send(a, LoadLevel{3});
    EXPECT_EQ(Take<LevelLoaded>(b).buildIndex, 3);
    EXPECT_TRUE(All<LevelLoaded>(a).empty()) << "the master loads its own level";
    EXPECT_EQ(server.DescribeRoom("R")->objectCount, 0u) << "objects of the scene left behind are dropped";
    const PeerId c = Join("C");
    // A late joiner learns the level from the join answer itself, as it was not there for the
    // LevelLoaded message.
    EXPECT_EQ(Enter(c, "R").level, 3);
}

// Each row: a request the sender has no right to make. It is refused with the code, and nobody else hears of it.
TEST_F(RoomServerTest, RequestsBeyondTheSendersRightsAreRefusedAndNotBroadcast) {
    const PeerId master = Join("Master"), guest = Join("Guest"), watcher = Join("Watcher");
    MakeRoom(master, "R");
    Enter(guest, "R");
    Enter(watcher, "R");
    // Gives the guest something of the master's to attack the rules with: the object it tries to
    // remove, whose count must still be 1 at the end.
    Send(master, Instantiate{1001, "NetworkedCars/M", {}, engine::Quat(1, 0, 0, 0), -1});
    struct Case {
        const char* what;
        ClientMessage request;
        FailureCode code;
    };
    // The master is actor 1 and the guest actor 2, so view id 1002 lies in the master's block. The
    // text score is the guest's own property, which it may write, so that row fails for its value
    // with kInvalidRequest and not for its rights.
    const std::vector<Case> cases = {
        {"a guest loads a level", LoadLevel{2}, kNotAllowed},
        {"a guest changes the room", SetRoomProperties{false, std::nullopt, {{"track", std::int32_t{2}}}}, kNotAllowed},
        {"a guest edits the master's properties", SetPlayerProperties{1, {{"IsPlayerReady", true}}}, kNotAllowed},
        {"a guest creates under the master's ids", Instantiate{1002, "NetworkedCars/X", {}, engine::Quat(1, 0, 0, 0), -1}, kNotAllowed},
        {"a guest removes the master's car", DestroyObject{1001}, kNotAllowed},
        {"a guest writes a text score", SetPlayerProperties{2, {{std::string(kScoreKey), std::string("lots")}}}, kInvalidRequest},
        {"a guest creates a room from inside one", CreateRoom{"Other", 4, true, true, 0, {}}, kWrongState},
    };
    for (const Case& c : cases) {
        // Each row starts from empty inboxes, so one failure must be the answer to this request
        // and not left from the row before.
        ClearAll();
        Send(guest, c.request);
        const auto failures = All<OperationFailed>(guest);
        ASSERT_EQ(failures.size(), 1u) << c.what;
        EXPECT_EQ(failures[0].code, c.code) << c.what;
        EXPECT_TRUE(Inbox(master).empty()) << c.what;
        EXPECT_TRUE(Inbox(watcher).empty()) << c.what;
    }
    // Refusing is not enough if the request was applied as well, so the room is checked for
    // traces: no properties, no level and still one object.
    const auto room = *server.DescribeRoom("R");
    EXPECT_TRUE(room.properties.empty());
    EXPECT_TRUE(room.members[0].properties.empty());
    EXPECT_EQ(room.level, -1);
    EXPECT_EQ(room.objectCount, 1u);
}

TEST_F(RoomServerTest, RelayedMessagesCarryTheRealSenderAndForeignCarStatesAreDropped) {
    const PeerId a = Join("A"), b = Join("B");
    MakeRoom(a, "R");
    Enter(b, "R");
    Send(a, Instantiate{1001, "NetworkedCars/A", {}, engine::Quat(1, 0, 0, 0), -1});
    Send(b, Instantiate{2001, "NetworkedCars/B", {}, engine::Quat(1, 0, 0, 0), -1});
    ClearAll();

    CarState own;
    own.viewId = 2001;
    Send(b, SendCarState{own});
    Send(b, RaiseEvent{5, -1, {{"finish", true}}});
    const auto cars = All<CarStateRelayed>(a);
    ASSERT_EQ(cars.size(), 1u);
    // SendCarState has no field for a sender. The server fills in the actor of the connection, so
    // a client cannot speak for somebody else.
    EXPECT_EQ(cars[0].sender, 2);
    // The front is the car state because it was sent before the event and the records were cleared
    // just above.
    EXPECT_EQ(transport.channels[a].front(), Channel::CarStates);
    // Read last, since Take empties the inbox that the car states were read from.
    EXPECT_EQ(Take<EventRaised>(a).sender, 2);
    EXPECT_TRUE(All<CarStateRelayed>(b).empty()) << "a sender does not get its own state back";

    CarState foreign;
    foreign.viewId = 1001;  // the master's car, sent by the guest
    Send(b, SendCarState{foreign});
    EXPECT_TRUE(Inbox(a).empty());
    EXPECT_TRUE(Inbox(b).empty()) << "a dropped car state gets no answer";
    // The foreign state is counted, and the count is the one sign of it, since neither player
    // hears anything.
    EXPECT_EQ(server.Stats().refused, 1u);
}

TEST_F(RoomServerTest, MalformedInputIsCountedAndAPersistentSenderIsDropped) {
    const PeerId a = Join("A"), b = Join("B");
    MakeRoom(a, "R");
    Enter(b, "R");
    ClearAll();
    // Four ways to be unreadable: nothing at all, one byte over the size limit, a kind byte that
    // cannot be decoded, and the first byte of a real join followed by a text length of 200 with
    // no text behind it.
    const std::vector<std::vector<std::uint8_t>> garbage = {
        {},
        std::vector<std::uint8_t>(Limits::kClientMessageBytes + 1, 9),  // an oversized message
        {0xEE, 1, 2, 3},
        {static_cast<std::uint8_t>(Encode(ClientMessage{JoinRoom{"R", 0}})[0]), 200, 0},
    };
    for (const auto& bytes : garbage) SendBytes(b, bytes);
    // Each piece is counted once and four are tolerated; the connection stays open until many more
    // have come.
    EXPECT_EQ(server.Stats().malformed, garbage.size());
    EXPECT_EQ(server.Stats().malformedByKind[static_cast<std::size_t>(DecodeError::TooLarge)], 1u);
    EXPECT_TRUE(Inbox(a).empty()) << "nothing malformed reaches the room";
    EXPECT_TRUE(transport.dropped.empty());

    // With the four before, this makes 24 unreadable messages, enough to pass the limit somewhere
    // within the loop.
    for (int i = 0; i < 20; ++i) SendBytes(b, {0xEE});
    EXPECT_TRUE(transport.dropped.count(b));
    EXPECT_EQ(Take<Refused>(b).reason, RefusalReason::TooManyMalformed);
    EXPECT_EQ(Take<PlayerLeft>(a).actor, 2) << "a dropped player leaves its room at once";
    Send(b, RaiseEvent{1, -1, {}});
    EXPECT_TRUE(Inbox(a).empty()) << "what a dropped client still sends is ignored";
}

TEST_F(RoomServerTest, OnlyTheGreetingOfTheRightVersionOpensTheDoor) {
    const PeerId early = nextPeer++;
    server.Handle(Event(TransportEvent::Kind::Connected, early), now);
    Send(early, JoinLobby{});
    EXPECT_TRUE(Inbox(early).empty()) << "nothing before the greeting";
    // A readable message sent before the greeting is counted as malformed, and the client gets no
    // answer to it.
    EXPECT_EQ(server.Stats().malformed, 1u);

    const PeerId old = nextPeer++;
    server.Handle(Event(TransportEvent::Kind::Connected, old), now);
    Send(old, Hello{kProtocolMagic, static_cast<std::uint16_t>(kProtocolVersion + 1), "Old"});
    const Refused refused = Take<Refused>(old);
    EXPECT_EQ(refused.reason, RefusalReason::ProtocolMismatch);
    EXPECT_NE(refused.message.find("protocol " + std::to_string(kProtocolVersion)), std::string::npos) << refused.message;
    EXPECT_TRUE(transport.dropped.count(old));

    // A later version may greet with more fields; it still hears which version this server speaks.
    const PeerId future = nextPeer++;
    server.Handle(Event(TransportEvent::Kind::Connected, future), now);
    auto greeting = Encode(ClientMessage{Hello{kProtocolMagic, static_cast<std::uint16_t>(kProtocolVersion + 5), "Next"}});
    // The extra bytes would make a greeting of this version unreadable. The version therefore has
    // to be judged before the rest of the message is decoded, or the client would get no word
    // about the mismatch.
    greeting.insert(greeting.end(), {1, 2, 3, 4});
    SendBytes(future, greeting);
    EXPECT_EQ(Take<Refused>(future).reason, RefusalReason::ProtocolMismatch);

    // A game of protocol 2 greeted with its nickname and no player key.
    const PeerId keyless = nextPeer++;
    server.Handle(Event(TransportEvent::Kind::Connected, keyless), now);
    // Written out by hand because Encode cannot leave out the key. After the kind byte come four
    // bytes of magic, the version 2 and the name length 3, each in two bytes with the low one
    // first, then the name.
    SendBytes(keyless, {1, 0x43, 0x53, 0x52, 0x4D, 2, 0, 3, 0, 'O', 'l', 'd'});
    const Refused older = Take<Refused>(keyless);
    EXPECT_EQ(older.reason, RefusalReason::ProtocolMismatch);
    EXPECT_NE(older.message.find("the game speaks 2"), std::string::npos) << older.message;
    // Still the 1 from the client that skipped its greeting; the three mismatched versions added
    // nothing.
    EXPECT_EQ(server.Stats().malformed, 1u) << "a greeting of another version is not garbage";
}

// Without a leaderboard the server still holds each name for the first key for as long as it runs.
TEST_F(RoomServerTest, WithoutAFileANameIsStillTheFirstKeysWhileTheServerRuns) {
    constexpr PlayerKeyBytes kAlice{7}, kEve{8};
    const PeerId alice = nextPeer++;
    Connect(alice);
    Send(alice, Hello{kProtocolMagic, kProtocolVersion, "alice", kAlice});
    Take<Welcome>(alice);
    // The name stays with its key after the client has gone, so it is still taken when the second
    // client asks for it.
    Lose(alice);

    const PeerId eve = nextPeer++;
    Connect(eve);
    Send(eve, Hello{kProtocolMagic, kProtocolVersion, "eve", kEve});
    Take<Welcome>(eve);
    // A refused rename costs the client only the request: it gets a failure, stays connected and
    // may try another name.
    Send(eve, SetNickname{"alice"});
    EXPECT_EQ(Take<OperationFailed>(eve).code, kNameTaken);
    Send(eve, SetNickname{"eve2"});
    EXPECT_TRUE(Inbox(eve).empty()) << "a free name is taken without a word";

    const PeerId thief = nextPeer++;
    Connect(thief);
    // The key is valid and has a name of its own, but eve2 was claimed by the rename for another
    // key. At the greeting a taken name refuses the connection, where a rename gets just a
    // failure.
    Send(thief, Hello{kProtocolMagic, kProtocolVersion, "eve2", kAlice});
    EXPECT_EQ(Take<Refused>(thief).reason, RefusalReason::NameTaken) << "eve's new name is eve's now";
}

TEST_F(RoomServerTest, APeerOverItsRateIsThrottledThenDropped) {
    const PeerId a = Join("A"), b = Join("B");
    MakeRoom(a, "R");
    Enter(b, "R");
    ClearAll();
    // Read from default settings, which matches this server because the fixture changes nothing
    // but the seed.
    const auto burst = static_cast<int>(ServerSettings{}.messageBurst);
    // The clock stands still during the loop, so no allowance comes back and about 50 of the
    // messages must be turned away. The checks are bounds, not exact counts.
    for (int i = 0; i < burst + 50; ++i) Send(b, RaiseEvent{1, -1, {}});
    EXPECT_LE(All<EventRaised>(a).size(), static_cast<std::size_t>(burst));
    EXPECT_GE(server.Stats().rateLimited, 48u);
    EXPECT_TRUE(transport.dropped.empty());

    // No tick runs here, so the refill has to be worked out from the time passed along with the
    // next message.
    now += 1000;  // a second later the bucket has refilled a second's worth
    ClearAll();
    for (int i = 0; i < 100; ++i) Send(b, RaiseEvent{1, -1, {}});
    EXPECT_EQ(All<EventRaised>(a).size(), 100u);

    // Still at the same moment, so what is left of the refill runs out early and the rest are
    // refused until the server gives up on the peer.
    for (int i = 0; i < 500; ++i) Send(b, RaiseEvent{1, -1, {}});
    EXPECT_TRUE(transport.dropped.count(b));
    EXPECT_EQ(Take<Refused>(b).reason, RefusalReason::Flooding);
}

TEST_F(RoomServerTest, TheLobbyHearsOfRoomsAsTheyOpenChangeAndGo) {
    const PeerId watcher = Join("W"), a = Join("A"), b = Join("B");
    Send(watcher, JoinLobby{});
    EXPECT_TRUE(Take<RoomList>(watcher).rooms.empty()) << "an empty list is sent, so the lobby knows";
    MakeRoom(a, "Open");
    MakeRoom(b, "Hidden");
    // Changes are gathered and sent on a tick, so both new rooms arrive in one list.
    Advance(1000);
    auto list = Take<RoomList>(watcher).rooms;
    ASSERT_EQ(list.size(), 2u);
    // Open was made first but comes second after Hidden, so the list does not follow the order in
    // which rooms were made. The flags are open, visible and removed, then 1 player of 8.
    EXPECT_EQ(list[1], (RoomListing{"Open", true, true, false, 1, 8}));

    // The first field is open and the second visible; nullopt leaves a setting as it is. So b
    // hides its room without closing it, and a closes its room without hiding it.
    Send(b, SetRoomProperties{std::nullopt, false, {}});
    Send(a, SetRoomProperties{false, std::nullopt, {}});
    Advance(1000);
    list = Take<RoomList>(watcher).rooms;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (RoomListing{"Open", false, true, false, 1, 8})) << "a closed room stays listed as closed";
    EXPECT_EQ(list[1].name, "Hidden");
    EXPECT_TRUE(list[1].removedFromList) << "an invisible room leaves the list";

    Send(a, LeaveRoom{});
    Advance(1000);
    list = Take<RoomList>(watcher).rooms;
    // The list carries changes, not the whole lobby: Hidden was reported as removed last time and
    // is not named again.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].removedFromList);
    Advance(1000);
    EXPECT_TRUE(Inbox(watcher).empty()) << "no news, no message";
}

TEST_F(RoomServerTest, ShuttingDownTellsEveryClientAndClosesTheRooms) {
    const PeerId a = Join("A"), b = Join("B");
    MakeRoom(a, "R");
    // One client is in a room and the other in the lobby, so the farewell is checked for both.
    Send(b, JoinLobby{});
    ClearAll();
    server.Shutdown();
    EXPECT_EQ(Take<Refused>(a).reason, RefusalReason::ServerClosing);
    EXPECT_EQ(Take<Refused>(b).reason, RefusalReason::ServerClosing);
    EXPECT_EQ(transport.dropped.size(), 2u);
    EXPECT_EQ(server.RoomCount(), 0u);
    EXPECT_TRUE(directory.Listings().empty());
    EXPECT_EQ(transport.undecodable, 0);
}

// Places for two greeted players and three connections that have not greeted yet.
class RoomServerPlacesTest : public RoomServerTest {
protected:
    RoomServerPlacesTest() : RoomServerTest(Tight()) {}
    static ServerSettings Tight() {
        // Starts from the shared settings and lowers only the limits under test, so that a handful
        // of peers can fill the server.
        ServerSettings settings = Settings();
        settings.maxClients = 2;
        settings.maxHalfOpen = 3;
        settings.greetingTimeoutMs = 5000;
        return settings;
    }
    bool Greets(PeerId peer) {
        Connect(peer);
        Send(peer, Hello{kProtocolMagic, kProtocolVersion, "P" + std::to_string(peer)});
        // Reads with All, so a refusal stays in the inbox for RefusalOf. Each peer id should greet
        // only once, because an old welcome would still be found here.
        return !All<Welcome>(peer).empty();
    }
    std::optional<Refused> RefusalOf(PeerId peer) {
        const auto refusals = All<Refused>(peer);
        return refusals.empty() ? std::nullopt : std::optional<Refused>(refusals.back());
    }
};

// Silent connections fill only their own places, never a greeted player's, and are dropped once their time to
// greet is up; the places of greeted players are counted apart.
TEST_F(RoomServerPlacesTest, SilentConnectionsNeitherKeepPlayersOutNorStay) {
    Connect(1);
    Connect(2);
    // Peer 10 connects as the third half-open connection, and its greeting moves it to the greeted
    // places. Peer 3 can then take the freed place, which leaves none for peer 4.
    EXPECT_TRUE(Greets(10)) << "two silent connections leave a player room to greet";
    Connect(3);
    EXPECT_FALSE(RefusalOf(3)) << "the player's greeting gave back its half-open place";
    Connect(4);
    ASSERT_TRUE(RefusalOf(4));
    EXPECT_EQ(RefusalOf(4)->reason, RefusalReason::ServerFull) << "past the half-open places";

    // All of them connected at 1000 with 5000 ms to greet, so at 5999 they are still in time and
    // at 6000 they are not.
    Advance(4999);
    for (const PeerId silent : {1u, 2u, 3u}) EXPECT_FALSE(RefusalOf(silent)) << silent << " still has time to greet";
    Advance(1);
    for (const PeerId silent : {1u, 2u, 3u}) {
        ASSERT_TRUE(RefusalOf(silent)) << silent;
        EXPECT_NE(RefusalOf(silent)->message.find("greeting"), std::string::npos) << RefusalOf(silent)->message;
    }
    EXPECT_FALSE(RefusalOf(10)) << "a greeted player has no time limit";
    EXPECT_EQ(All<Refused>(4).size(), 1u) << "a connection refused already is not refused again";
    // Reports the refused connections as gone, so the checks that follow deal with greeted places
    // alone.
    for (const PeerId silent : {1u, 2u, 3u, 4u}) Lose(silent);

    EXPECT_TRUE(Greets(11));
    // Peer 12 finds a half-open place, so it can connect; it is refused when it greets, because 10
    // and 11 hold both greeted places.
    EXPECT_FALSE(Greets(12)) << "two players fill the greeted places";
    ASSERT_TRUE(RefusalOf(12));
    EXPECT_EQ(RefusalOf(12)->reason, RefusalReason::ServerFull);
    Lose(12);
    Lose(10);
    EXPECT_TRUE(Greets(13)) << "a player who left gave back its place";
    // Takes the clock well past the 5000 ms that peer 13 had for greeting; having greeted must
    // have ended that deadline.
    Advance(10000);
    EXPECT_FALSE(RefusalOf(13)) << "a connection that greeted in time is not dropped when its deadline passes";
}

// Levels and scores out of their ranges never reach the others; each kind is warned of once per client, however
// often it comes.
TEST_F(RoomServerTest, LevelsAndScoresOutOfRangeAreRefusedAndWarnedOfOncePerKind) {
    const PeerId master = Join("Master"), guest = Join("Guest");
    MakeRoom(master, "R");
    Enter(guest, "R");
    const ServerSettings settings = Settings();
    // Actor 1 is whoever made the room, so both senders below write their own score and a refusal
    // can only be about the value.
    auto score = [](std::int32_t value) { return SetPlayerProperties{1, {{std::string(kScoreKey), value}}}; };
    auto finish = [](std::int32_t points) {
        return RaiseEvent{kFinishEventCode, -1, {{std::string(kFinishPointsKey), points}}};
    };
    struct Case {
        const char* what;
        ClientMessage request;
        bool relayed;
    };
    const std::vector<Case> cases = {
        {"the garage", LoadLevel{1}, true},
        {"the last track", LoadLevel{settings.highestLevel}, true},
        {"the loading scene", LoadLevel{0}, false},
        {"past the last track", LoadLevel{settings.highestLevel + 1}, false},
        {"the largest level", LoadLevel{2147483647}, false},
        {"a score of 0", score(0), true},
        {"the highest score", score(static_cast<std::int32_t>(settings.maxScore)), true},
        {"over the highest score", score(static_cast<std::int32_t>(settings.maxScore) + 1), false},
        {"the largest score", score(2147483647), false},
        {"a negative score", score(-1), false},
        {"a finish of 0 points", finish(0), true},
        {"a finish of the highest score", finish(static_cast<std::int32_t>(settings.maxScore)), true},
        {"a finish over the highest score", finish(static_cast<std::int32_t>(settings.maxScore) + 1), false},
        {"a finish of negative points", finish(-1), false},
    };
    for (const Case& c : cases) {
        ClearAll();
        engine::Log::ClearMemory();
        // Sent twice so that a row shows that repeats are treated alike: an accepted request is
        // relayed both times and a refused one is answered both times.
        Send(master, c.request);
        Send(master, c.request);
        EXPECT_EQ(Inbox(guest).size(), c.relayed ? 2u : 0u) << c.what;
        EXPECT_EQ(All<OperationFailed>(master).size(), c.relayed ? 0u : 2u) << c.what;
    }
    // The refused rows came after the accepted ones, so the last accepted values must still stand:
    // the highest level and the highest score.
    const auto room = *server.DescribeRoom("R");
    EXPECT_EQ(room.level, settings.highestLevel);
    EXPECT_EQ(PropertyInt(room.members[0].properties, kScoreKey), settings.maxScore);
    // Rows were sent one kind after another; the warnings of the whole run are counted again from a fresh client.
    engine::Log::ClearMemory();
    // Warnings are kept per client and the master has used up its own above, so counting needs a
    // client that has not been warned yet. It makes its own room to be master there, otherwise
    // LoadLevel would fail for lack of rights.
    const PeerId other = Join("Other");
    MakeRoom(other, "S");
    for (int i = 0; i < 5; ++i) {
        Send(other, LoadLevel{-7});
        Send(other, SetPlayerProperties{1, {{std::string(kScoreKey), -5}}});
        Send(other, finish(-5));
    }
    // Five rounds of three kinds are 15 refused requests but only 3 warnings, so a client
    // repeating itself cannot flood the log.
    EXPECT_EQ(engine::Log::Messages(engine::LogLevel::Warning).size(), 3u)
        << "one for levels, scores and finishes each";
}

}  // namespace
}  // namespace multiplayer
