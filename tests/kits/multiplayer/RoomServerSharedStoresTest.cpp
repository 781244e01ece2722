// The room rules with stores several servers share, which answer later: a greeting or a rename waits for the store
// to settle the name (and what the client sends meanwhile waits with it), a room's name waits for the directory, a
// join of a room another server hosts is answered with a redirect, and a board page comes when the store read it.
// The stores here are scripted: the test settles each answer.

#include <gtest/gtest.h>

#include <deque>

#include "RecordingServerTransport.h"
#include "kits/multiplayer/RoomServer.h"
#include "tests/support/LogCapture.h"

namespace multiplayer {
namespace {

/// A board that knows no name's holder and answers whatever the test tells it to.
class ScriptedBoard final : public SharedBoard {
public:
    std::optional<std::uint64_t> QueueScore(const std::string& board, const std::string& player,
                                            std::int64_t score) override {
        scores.push_back({board, player, score});
        return ++last;
    }
    std::optional<std::uint64_t> QueueNameClaim(const std::string& name, const KeyDigest&) override {
        claims[name] = ++last;
        return last;
    }
    NameOwner OwnerOf(const std::string&) const override { return {}; }
    std::vector<WrittenScore> TakeWritten() override { return std::exchange(written, {}); }
    void WaitForWrites() override {}
    std::uint64_t AskPage(const std::string&, std::size_t, const std::string*) override {
        asked.push_back(++last);
        return last;
    }
    std::vector<PageRead> TakePages() override { return std::exchange(pages, {}); }

    void Settle(const std::string& name, bool claimed) { written.push_back({claims.at(name), claimed}); }

    std::uint64_t last = 0;
    std::map<std::string, std::uint64_t> claims;  // the ticket of each name's last claim
    std::vector<ScoreToStore> scores;
    std::vector<WrittenScore> written;
    std::vector<std::uint64_t> asked;
    std::vector<PageRead> pages;
};

/// A directory whose claims all wait for the test, with rooms of another server the test lists.
class ScriptedDirectory final : public RoomDirectory {
public:
    Claim ClaimName(const std::string& name) override {
        claiming.push_back(name);
        return Claim::Waiting;
    }
    std::vector<SettledClaim> TakeSettledClaims() override { return std::exchange(settled, {}); }
    void Publish(const RoomListing& listing) override { published[listing.name] = listing; }
    void Withdraw(const std::string& name) override { withdrawn.push_back(name); }
    std::vector<RoomListing> Listings() const override { return {}; }
    std::optional<RoomListing> Find(const std::string&) const override { return std::nullopt; }
    std::optional<ServerAddress> ServerOf(const std::string& name) const override {
        if (name == "Far") return ServerAddress{"rooms-2.example.net", 27016};
        return std::nullopt;
    }

    std::vector<std::string> claiming, withdrawn;
    std::vector<SettledClaim> settled;
    std::map<std::string, RoomListing> published;
};

class RoomServerSharedStoresTest : public ::testing::Test {
protected:
    RoomServerSharedStoresTest() : server(transport, directory, Settings(), &board) {}
    static ServerSettings Settings() {
        ServerSettings settings;
        settings.seed = 3;
        settings.maxHalfOpen = 2;
        return settings;
    }
    void Connect(PeerId peer) {
        TransportEvent event;
        event.kind = TransportEvent::Kind::Connected;
        event.peer = peer;
        server.Handle(event, now);
    }
    void Send(PeerId peer, const ClientMessage& message) {
        const auto bytes = Encode(message);
        TransportEvent event;
        event.kind = TransportEvent::Kind::Received;
        event.peer = peer;
        event.data = bytes;
        server.Handle(event, now);
    }
    void Greet(PeerId peer, const std::string& name, std::uint8_t key) {
        Connect(peer);
        Send(peer, Hello{kProtocolMagic, kProtocolVersion, name, {key}});
    }
    void Tick() { server.Tick(now += 10); }
    template <class T>
    std::vector<T> Got(PeerId peer) {
        std::vector<T> found;
        for (const ServerMessage& m : std::exchange(transport.inbox[peer], {}))
            if (const T* t = std::get_if<T>(&m)) found.push_back(*t);
        return found;
    }

    testing_support::LogCapture log;
    testing::RecordingServerTransport transport;
    ScriptedDirectory directory;
    ScriptedBoard board;
    RoomServer server;
    std::uint64_t now = 1000;
};

TEST_F(RoomServerSharedStoresTest, AGreetingWaitsForItsNameAndAnotherKeysNameIsRefused) {
    Greet(1, "Ada", 1);
    Greet(2, "Ada", 2);
    Tick();
    EXPECT_TRUE(Got<Welcome>(1).empty()) << "welcomed before the store said the name is the key's";
    // Both wait as greeted clients: a third connection still finds one of the two half-open places.
    Connect(3);
    EXPECT_TRUE(Got<Refused>(3).empty());
    board.written = {{1, true}, {2, false}};  // the two claims' tickets, in the order they were queued
    Tick();
    EXPECT_EQ(Got<Welcome>(1).size(), 1u);
    const auto refused = Got<Refused>(2);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].reason, RefusalReason::NameTaken);
    EXPECT_TRUE(transport.dropped.count(2));
}

TEST_F(RoomServerSharedStoresTest, WhatARenamedClientSendsWhileTheNameWaitsIsActedOnUnderTheNewName) {
    Greet(1, "Ada", 1);
    board.Settle("Ada", true);
    Tick();
    ASSERT_EQ(Got<Welcome>(1).size(), 1u);
    Send(1, SetNickname{"Bo"});
    Send(1, SubmitScore{5, "drift", 700});
    Tick();
    EXPECT_TRUE(board.scores.empty()) << "the score went ahead of the rename it came after";
    board.Settle("Bo", true);
    Tick();
    ASSERT_EQ(board.scores.size(), 1u);
    EXPECT_EQ(board.scores[0].player, "Bo");
    // A rename the store refuses leaves the name as it was, and the scores after it under that name.
    Send(1, SetNickname{"Cy"});
    Send(1, SubmitScore{6, "drift", 800});
    board.Settle("Cy", false);
    Tick();
    const auto failed = Got<OperationFailed>(1);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].code, kNameTaken);
    ASSERT_EQ(board.scores.size(), 2u);
    EXPECT_EQ(board.scores[1].player, "Bo");
}

TEST_F(RoomServerSharedStoresTest, ARoomIsMadeOnceTheDirectoryGaveItsName) {
    for (PeerId peer : {1u, 2u, 3u}) {
        Greet(peer, "P" + std::to_string(peer), static_cast<std::uint8_t>(peer));
        board.Settle("P" + std::to_string(peer), true);
    }
    Tick();
    Send(1, CreateRoom{"Harbour", 4, true, true, 0, {}});
    Send(2, CreateRoom{"Quay", 4, true, true, 0, {}});
    Send(3, CreateRoom{"Gone", 4, true, true, 0, {}});
    Tick();
    EXPECT_TRUE(Got<RoomJoined>(1).empty());
    // A second request while the first waits is refused: the client is on its way into a room.
    Send(1, JoinRoom{"Quay", 0});
    EXPECT_EQ(Got<OperationFailed>(1).at(0).code, kWrongState);
    TransportEvent lost;
    lost.kind = TransportEvent::Kind::Disconnected;
    lost.peer = 3;
    server.Handle(lost, now);
    directory.settled = {{"Harbour", true}, {"Quay", false}, {"Gone", true}};
    Tick();
    const auto joined = Got<RoomJoined>(1);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_TRUE(joined[0].created);
    EXPECT_TRUE(directory.published.count("Harbour"));
    EXPECT_EQ(Got<OperationFailed>(2).at(0).code, kRoomNameTaken);
    // The creator that left meanwhile gives its name back.
    EXPECT_EQ(directory.withdrawn, std::vector<std::string>{"Gone"});
    EXPECT_EQ(server.RoomCount(), 1u);
}

TEST_F(RoomServerSharedStoresTest, AJoinOfARoomAnotherServerHostsIsRedirectedThere) {
    Greet(1, "Ada", 1);
    board.Settle("Ada", true);
    Tick();
    Got<Welcome>(1);
    Send(1, JoinRoom{"Far", 0});
    const auto redirected = Got<Redirected>(1);
    ASSERT_EQ(redirected.size(), 1u);
    EXPECT_EQ(redirected[0].room, "Far");
    EXPECT_EQ(redirected[0].host, "rooms-2.example.net");
    EXPECT_EQ(redirected[0].port, 27016);
    Send(1, JoinRoom{"Nowhere", 0});
    EXPECT_EQ(Got<OperationFailed>(1).at(0).code, kRoomNotFound);
}

TEST_F(RoomServerSharedStoresTest, ABoardPageIsAnsweredWhenTheStoreHasReadIt) {
    Greet(1, "Ada", 1);
    board.Settle("Ada", true);
    Tick();
    Got<Welcome>(1);
    Send(1, RequestLeaderboard{9, "drift", 5});
    Tick();
    EXPECT_TRUE(Got<LeaderboardPage>(1).empty());
    ASSERT_EQ(board.asked.size(), 1u);
    board.pages.push_back({board.asked[0], true, {{{1, "Ada", 700}}, LeaderboardRow{1, "Ada", 700}}});
    Tick();
    const auto pages = Got<LeaderboardPage>(1);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].request, 9u);
    EXPECT_TRUE(pages[0].available);
    EXPECT_EQ(pages[0].leaderboard, "drift");
    EXPECT_EQ(pages[0].rows, (std::vector<LeaderboardRow>{{1, "Ada", 700}}));
}

}  // namespace
}  // namespace multiplayer
