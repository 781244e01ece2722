// The room server's shared leaderboard: scores and board requests through the server's rules, kept in a real
// SQLite file, named by the connection and never by the message, and still there after a restart.

#include "kits/multiplayer/ServerLeaderboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "RecordingServerTransport.h"
#include "engine/core/Log.h"
#include "kits/multiplayer/RoomServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace multiplayer {
namespace {

constexpr const char* kBoard = "LB_DRIFT_SCORE_001";

class SharedBoardServerTest : public ::testing::Test {
protected:
    SharedBoardServerTest() { StartServer(); }

    void StartServer(ServerSettings settings = {}) {
        server.reset();
        board.reset();
        board = ServerLeaderboard::Open(file);
        ASSERT_TRUE(board);
        settings.seed = 3;
        server = std::make_unique<RoomServer>(transport, directory, settings, board.get());
        nextPeer += 100;  // a restarted server sees new connections
    }

    PeerId Join(const std::string& nickname) {
        const PeerId peer = nextPeer++;
        TransportEvent connected;
        connected.kind = TransportEvent::Kind::Connected;
        connected.peer = peer;
        server->Handle(connected, now);
        Send(peer, Hello{kProtocolMagic, kProtocolVersion, nickname});
        transport.inbox[peer].clear();
        return peer;
    }
    void SendBytes(PeerId peer, const std::vector<std::uint8_t>& bytes) {
        TransportEvent event;
        event.kind = TransportEvent::Kind::Received;
        event.peer = peer;
        event.data = bytes;
        server->Handle(event, now);
    }
    void Send(PeerId peer, const ClientMessage& message) { SendBytes(peer, Encode(message)); }

    /// The answers of kind T the peer got since the last look.
    template <class T>
    std::vector<T> Answers(PeerId peer) {
        std::vector<T> found;
        for (const ServerMessage& m : std::exchange(transport.inbox[peer], {}))
            if (const T* t = std::get_if<T>(&m)) found.push_back(*t);
        return found;
    }
    /// Submits and returns whether the server said it stored the score.
    bool Submit(PeerId peer, std::int64_t score) {
        const std::uint32_t request = ++requests;
        Send(peer, SubmitScore{request, kBoard, score});
        const auto answers = Answers<ScoreSubmitted>(peer);
        EXPECT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers.empty() || answers[0].request == request) << "the answer carries the request's number";
        return !answers.empty() && answers[0].stored;
    }
    LeaderboardPage Ask(PeerId peer, std::uint8_t rows) {
        Send(peer, RequestLeaderboard{++requests, kBoard, rows});
        const auto pages = Answers<LeaderboardPage>(peer);
        EXPECT_EQ(pages.size(), 1u);
        return pages.empty() ? LeaderboardPage{} : pages[0];
    }

    testing_support::LogCapture log;
    testing_support::TempDir dir;
    std::filesystem::path file = dir / "board.sqlite";
    testing::RecordingServerTransport transport;
    InMemoryRoomDirectory directory;
    std::unique_ptr<ServerLeaderboard> board;
    std::unique_ptr<RoomServer> server;
    PeerId nextPeer = 1;
    std::uint32_t requests = 0;
    std::uint64_t now = 1000;
};

// Best per player, best first; on equal bests whoever reached the score first ranks higher, and a later
// repeat does not change that. Nobody needs to be in a room. The asker's own row comes along even when it
// ranks below the rows asked for.
TEST_F(SharedBoardServerTest, RanksEachPlayersBestAndTiesGoToWhoReachedItFirst) {
    const PeerId ada = Join("Ada"), bo = Join("Bo"), cy = Join("Cy"), dee = Join("Dee");
    for (const auto& [peer, score] : std::vector<std::pair<PeerId, std::int64_t>>{
             {ada, 500}, {bo, 800}, {ada, 900}, {cy, 800}, {bo, 800}, {ada, 300}, {cy, 0}})
        ASSERT_TRUE(Submit(peer, score));

    const LeaderboardPage page = Ask(dee, 10);
    EXPECT_TRUE(page.available);
    EXPECT_EQ(page.leaderboard, kBoard);
    EXPECT_EQ(page.rows, (std::vector<LeaderboardRow>{{1, "Ada", 900}, {2, "Bo", 800}, {3, "Cy", 800}}));
    EXPECT_FALSE(page.own) << "Dee has no score";

    const LeaderboardPage top = Ask(cy, 1);
    EXPECT_EQ(top.rows, (std::vector<LeaderboardRow>{{1, "Ada", 900}}));
    ASSERT_TRUE(top.own);
    EXPECT_EQ(*top.own, (LeaderboardRow{3, "Cy", 800}));
    EXPECT_TRUE(Ask(ada, 10).own) << "the own row is there inside the top rows too";
}

// The row carries the name the connection greeted or renamed itself with; a connection without a name gets
// no row, and other boards never mix in.
TEST_F(SharedBoardServerTest, TheNameComesFromTheConnectionNotTheMessage) {
    const PeerId peer = Join("Ada");
    Send(peer, SetNickname{"Zoë"});
    ASSERT_TRUE(Submit(peer, 70));
    const PeerId nameless = Join("");
    EXPECT_FALSE(Submit(nameless, 999));
    EXPECT_EQ(server->Stats().refused, 1u);
    Send(peer, SubmitScore{++requests, "OTHER_BOARD", 5000});
    EXPECT_EQ(Ask(peer, 10).rows, (std::vector<LeaderboardRow>{{1, "Zoë", 70}}));
}

// A negative score, an empty id or a request for no rows never reaches the board: dropped and counted as
// malformed, without an answer.
TEST_F(SharedBoardServerTest, MalformedSubmissionsAreDroppedAndCounted) {
    const PeerId peer = Join("Ada");
    SendBytes(peer, Encode(ClientMessage{SubmitScore{1, kBoard, -5}}));
    SendBytes(peer, Encode(ClientMessage{SubmitScore{2, "", 5}}));
    SendBytes(peer, Encode(ClientMessage{RequestLeaderboard{3, kBoard, 0}}));
    EXPECT_EQ(server->Stats().malformed, 3u);
    EXPECT_EQ(server->Stats().malformedByKind[static_cast<std::size_t>(DecodeError::OutOfRange)], 2u);
    EXPECT_TRUE(transport.inbox[peer].empty());
    EXPECT_TRUE(board->Top(kBoard, 10).empty());
    EXPECT_FALSE(board->Submit(kBoard, "Ada", -1)) << "the board itself refuses a negative score too";
}

// A score no race can earn is answered as not stored and leaves the board as it was.
TEST_F(SharedBoardServerTest, AScorePastWhatARaceCanEarnIsNotStored) {
    const PeerId peer = Join("Ada");
    const std::int64_t highest = ServerSettings{}.maxScore;
    EXPECT_TRUE(Submit(peer, highest));
    EXPECT_FALSE(Submit(peer, highest + 1));
    EXPECT_FALSE(Submit(peer, std::int64_t{1} << 40));
    EXPECT_EQ(board->Top(kBoard, 10), (std::vector<LeaderboardRow>{{1, "Ada", highest}}));
    EXPECT_EQ(server->Stats().refused, 2u);
}

// Submissions count against the sender's rate like any other message.
TEST_F(SharedBoardServerTest, SubmissionsCountAgainstTheRate) {
    ServerSettings slow;
    slow.messagesPerSecond = 1.0;
    slow.messageBurst = 4.0;
    StartServer(slow);
    const PeerId peer = Join("Ada");  // the greeting takes one of the burst
    for (int i = 1; i <= 10; ++i) Send(peer, SubmitScore{static_cast<std::uint32_t>(i), kBoard, i});
    EXPECT_EQ(Answers<ScoreSubmitted>(peer).size(), 3u);
    EXPECT_EQ(server->Stats().rateLimited, 7u);
    EXPECT_EQ(board->Top(kBoard, 10), (std::vector<LeaderboardRow>{{1, "Ada", 3}}));
}

// What was acknowledged is in the file: a new server on the same file has the same board.
TEST_F(SharedBoardServerTest, TheBoardSurvivesARestart) {
    ASSERT_TRUE(Submit(Join("Ada"), 600));
    ASSERT_TRUE(Submit(Join("Bo"), 700));
    StartServer();
    const PeerId later = Join("Ada");
    ASSERT_TRUE(Submit(later, 650));
    EXPECT_EQ(Ask(later, 10).rows, (std::vector<LeaderboardRow>{{1, "Bo", 700}, {2, "Ada", 650}}));
}

TEST(ServerLeaderboardFile, AFileThatCannotHoldTheBoardIsRefusedWithTheReason) {
    testing_support::LogCapture log;
    testing_support::TempDir dir;
    EXPECT_FALSE(ServerLeaderboard::Open(dir / "missing folder" / "board.sqlite"));
    const std::vector<std::string> errors = engine::Log::Messages(engine::LogLevel::Error);
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                            [](const std::string& line) { return line.find("missing folder/board.sqlite") != std::string::npos; }))
        << "the log names the file";
    std::ofstream(dir / "junk.sqlite") << "these are not the bytes of a database, but they are long enough to look";
    EXPECT_FALSE(ServerLeaderboard::Open(dir / "junk.sqlite"));
}

TEST(ServerLeaderboardFile, AServerWithoutABoardSaysSo) {
    testing_support::LogCapture log;
    testing::RecordingServerTransport transport;
    InMemoryRoomDirectory directory;
    RoomServer server(transport, directory);
    TransportEvent event;
    event.kind = TransportEvent::Kind::Connected;
    event.peer = 1;
    server.Handle(event, 0);
    const auto send = [&](const ClientMessage& message) {
        const auto bytes = Encode(message);
        event.kind = TransportEvent::Kind::Received;
        event.data = bytes;
        server.Handle(event, 0);
    };
    send(Hello{kProtocolMagic, kProtocolVersion, "Ada"});
    send(SubmitScore{1, kBoard, 10});
    send(RequestLeaderboard{2, kBoard, 5});
    const std::vector<ServerMessage>& inbox = transport.inbox[1];
    ASSERT_EQ(inbox.size(), 3u);
    EXPECT_FALSE(std::get<ScoreSubmitted>(inbox[1]).stored);
    EXPECT_FALSE(std::get<LeaderboardPage>(inbox[2]).available);
}

}  // namespace
}  // namespace multiplayer
