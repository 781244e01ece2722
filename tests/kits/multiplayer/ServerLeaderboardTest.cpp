// The room server's shared leaderboard: scores and board requests through the server's rules, kept in a real
// SQLite file, named by the connection and never by the message, and still there after a restart.

#include "kits/multiplayer/ServerLeaderboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <thread>

#include "RecordingServerTransport.h"
#include "engine/core/Log.h"
#include "kits/mobile/LocalLeaderboard.h"
#include "kits/mobile/PlayerKey.h"
#include "kits/mobile/SaveTables.h"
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

    /// A connection that greeted; what the server answered is left in its inbox.
    PeerId Greet(const std::string& nickname, const PlayerKeyBytes& key) {
        const PeerId peer = nextPeer++;
        TransportEvent connected;
        connected.kind = TransportEvent::Kind::Connected;
        connected.peer = peer;
        server->Handle(connected, now);
        Send(peer, Hello{kProtocolMagic, kProtocolVersion, nickname, key});
        return peer;
    }
    PeerId Join(const std::string& nickname, const PlayerKeyBytes& key = {}) {
        const PeerId peer = Greet(nickname, key);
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
        Settle();
        const auto answers = Answers<ScoreSubmitted>(peer);
        EXPECT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers.empty() || answers[0].request == request) << "the answer carries the request's number";
        return !answers.empty() && answers[0].stored;
    }
    /// Waits for the writer and lets the server answer what it wrote.
    void Settle() {
        board->WaitForWrites();
        server->Tick(now);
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
    Settle();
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

// A nickname is the key's that claimed it first, whether that claim is still on its way to the file or on disk:
// another key can neither greet nor rename itself with it, and scores go under the connection's own name only.
// The same key takes its name back on every new connection.
TEST_F(SharedBoardServerTest, ANameBelongsToTheFirstKeyThatClaimedIt) {
    constexpr PlayerKeyBytes kAlice{0xA1, 0x1C, 0xE0}, kEve{0xE7, 0xE0};
    for (const bool onDisk : {false, true}) {
        SCOPED_TRACE(onDisk ? "the claim on disk" : "the claim on its way");
        StartServer();
        const std::string alice = onDisk ? "alice" : "alicia";
        const PeerId owner = Join(alice, kAlice);
        if (onDisk) Settle();

        const PeerId thief = Greet(alice, kEve);
        const auto refused = Answers<Refused>(thief);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].reason, RefusalReason::NameTaken);
        EXPECT_EQ(refused[0].message, "the name \"" + alice + "\" belongs to another player");
        EXPECT_TRUE(transport.dropped.count(thief));

        const PeerId eve = Join("eve", kEve);
        Send(eve, SetNickname{alice});
        const auto failed = Answers<OperationFailed>(eve);
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].operation, Operation::SetNickname);
        EXPECT_EQ(failed[0].code, kNameTaken);
        ASSERT_TRUE(Submit(eve, 9000)) << "the rename was refused, the connection keeps its own name";

        const PeerId back = Greet(alice, kAlice);
        EXPECT_EQ(Answers<Welcome>(back).size(), 1u) << "the same key on a new connection";
        EXPECT_TRUE(transport.inbox[owner].empty());
        ASSERT_TRUE(Submit(back, 100));
        const auto rows = board->Top(kBoard, 10);
        EXPECT_NE(std::find(rows.begin(), rows.end(), LeaderboardRow{1, "eve", 9000}), rows.end());
        EXPECT_EQ(board->Standing(kBoard, alice)->score, 100) << "eve's score never reached alice's row";
    }
}

// The names are in the file: a server started again on it refuses them to other keys as the first one did.
TEST_F(SharedBoardServerTest, NamesSurviveARestart) {
    constexpr PlayerKeyBytes kAda{1, 2, 3}, kOther{3, 2, 1};
    Join("Ada", kAda);
    Settle();
    StartServer();
    EXPECT_EQ(Answers<Refused>(Greet("Ada", kOther)).size(), 1u);
    EXPECT_EQ(Answers<Welcome>(Greet("Ada", kAda)).size(), 1u);
}

// The key is the player's secret: no line of the log holds it, in bytes or in the save's digits, whatever the
// server did with the greeting, and the board's file keeps only its digest.
TEST_F(SharedBoardServerTest, AKeyNeverReachesTheLogOrTheFile) {
    constexpr PlayerKeyBytes kAda{'S', 'e', 'c', 'r', 'e', 't', 'K', 'e', 'y', '0', '1', '2', '3', '4', '5', '6'};
    constexpr PlayerKeyBytes kEve{'E', 'v', 'e', 's', 'S', 'e', 'c', 'r', 'e', 't', 'K', 'e', 'y', 'X', 'Y', 'Z'};
    const PeerId ada = Join("Ada", kAda);
    Submit(ada, 10);
    Greet("Ada", kEve);
    const PeerId eve = Join("Eve", kEve);
    Send(eve, SetNickname{"Ada"});
    Settle();
    StartServer();
    Greet("Ada", kEve);
    ASSERT_FALSE(engine::Log::Lines().empty());
    for (const PlayerKeyBytes& key : {kAda, kEve}) {
        mobile::PlayerKey saved{key};
        for (const std::string& secret : {std::string(key.begin(), key.end()), saved.Text()})
            for (const engine::LogLine& line : engine::Log::Lines())
                EXPECT_EQ(line.message.find(secret), std::string::npos) << line.message;
    }
    server.reset();
    board.reset();
    for (const std::filesystem::path& written : {file, std::filesystem::path(file.string() + "-wal")}) {
        std::ifstream in(written, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        for (const PlayerKeyBytes& key : {kAda, kEve})
            EXPECT_EQ(bytes.find(std::string(key.begin(), key.end())), std::string::npos) << written;
    }
    ASSERT_EQ(board, nullptr);
    board = ServerLeaderboard::Open(file);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->KeyOf("Ada"), DigestOf(kAda));
}

// The writer commits while the server goes on: scores that come in while a batch waits for the file are all
// answered, in the order sent, and none before it is on disk, where another connection finds it.
TEST_F(SharedBoardServerTest, ScoresTakenWhileABatchCommitsAreAnsweredInOrderOnceOnDisk) {
    const PeerId ada = Join("Ada"), bo = Join("Bo");
    std::unique_ptr<mobile::SaveTables> holder = mobile::SaveTables::Open(file, "", "test");
    ASSERT_TRUE(holder);
    std::vector<std::uint32_t> sent;
    const auto submit = [&](PeerId peer, std::int64_t score) {
        sent.push_back(++requests);
        Send(peer, SubmitScore{requests, kBoard, score});
    };
    // Another connection holds the file's write lock: the writer's first batch waits for it.
    ASSERT_TRUE(holder->Transaction([&] {
        for (const std::int64_t score : {300, 100, 500}) submit(ada, score);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        for (const std::int64_t score : {700, 800}) submit(bo, score);
        server->Tick(now);
        EXPECT_TRUE(Answers<ScoreSubmitted>(ada).empty() && Answers<ScoreSubmitted>(bo).empty())
            << "nothing is answered before it is on disk";
        return true;
    }));
    Settle();
    std::vector<std::uint32_t> answered;
    for (const PeerId peer : {ada, bo})
        for (const ScoreSubmitted& answer : Answers<ScoreSubmitted>(peer)) {
            EXPECT_TRUE(answer.stored);
            answered.push_back(answer.request);
        }
    EXPECT_EQ(answered, sent);

    const std::unique_ptr<ServerLeaderboard> reopened = ServerLeaderboard::Open(file);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->Top(kBoard, 10), (std::vector<LeaderboardRow>{{1, "Bo", 800}, {2, "Ada", 500}}));
}

// A score the file refuses is answered as not stored and counted, and takes no other score of its batch along.
TEST_F(SharedBoardServerTest, AScoreTheFileRefusesIsAnsweredNotStored) {
    const PeerId ada = Join("Ada"), bo = Join("Bo");
    std::unique_ptr<mobile::SaveTables> holder = mobile::SaveTables::Open(file, "", "test");
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->Transaction([&] {
        Send(ada, SubmitScore{1, kBoard, 10});
        Send(bo, SubmitScore{2, kBoard, 20});
        Send(ada, SubmitScore{3, kBoard, 30});
        return holder->Change("CREATE TRIGGER no_room_for_bo BEFORE INSERT ON shared_board_best WHEN NEW.player = 'Bo' "
                              "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
    }));
    Settle();
    const auto adaAnswers = Answers<ScoreSubmitted>(ada);
    ASSERT_EQ(adaAnswers.size(), 2u);
    EXPECT_TRUE(adaAnswers[0].stored && adaAnswers[1].stored);
    const auto boAnswers = Answers<ScoreSubmitted>(bo);
    ASSERT_EQ(boAnswers.size(), 1u);
    EXPECT_FALSE(boAnswers[0].stored);
    EXPECT_EQ(server->Stats().refused, 1u);
    EXPECT_EQ(board->Top(kBoard, 10), (std::vector<LeaderboardRow>{{1, "Ada", 30}}));
}

// However many clients share it, the board takes a bounded number of scores and requests between two ticks:
// the rest are answered as not stored or unavailable at once, and the next tick takes more again.
TEST_F(SharedBoardServerTest, TheBoardTakesABoundedAmountOfWorkPerTick) {
    ServerSettings tight;
    tight.boardRequestsPerTick = 3;
    StartServer(tight);
    const PeerId ada = Join("Ada"), bo = Join("Bo");
    Send(ada, SubmitScore{1, kBoard, 10});
    Send(bo, SubmitScore{2, kBoard, 20});
    Send(ada, SubmitScore{3, kBoard, 30});
    Send(bo, RequestLeaderboard{4, kBoard, 10});
    Send(ada, SubmitScore{5, kBoard, 50});
    const auto page = Answers<LeaderboardPage>(bo);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_FALSE(page[0].available);
    const auto refused = Answers<ScoreSubmitted>(ada);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].request, 5u);
    EXPECT_FALSE(refused[0].stored);

    Settle();
    EXPECT_EQ(Answers<ScoreSubmitted>(ada).size(), 2u);
    EXPECT_EQ(Ask(bo, 10).rows, (std::vector<LeaderboardRow>{{1, "Ada", 30}, {2, "Bo", 20}}));
}

/// An older server's file: every submission in the game's table of scores, ranked on each read.
class SubmissionTableFile {
public:
    explicit SubmissionTableFile(const std::filesystem::path& path)
        : tables(mobile::SaveTables::Open(path, mobile::LocalLeaderboard::kSchema, "test")), board(*tables) {}
    void Submit(const std::string& leaderboard, const std::string& player, std::int64_t score) {
        ASSERT_TRUE(board.Submit(leaderboard, mobile::PlayerAccount{player, player, ""}, score, ""));
    }
    std::vector<LeaderboardRow> Ranking(const std::string& leaderboard) const {
        std::vector<LeaderboardRow> rows;
        for (const mobile::LeaderboardEntry& entry : board.Ranking(leaderboard))
            rows.push_back({entry.rank, entry.playerName, entry.score});
        return rows;
    }
    std::unique_ptr<mobile::SaveTables> tables;
    mobile::LocalLeaderboard board;
};

/// Every player's standing agrees with the full ranking.
void ExpectStandingsMatch(const ServerLeaderboard& board, const std::string& leaderboard,
                          const std::vector<LeaderboardRow>& ranking) {
    for (const LeaderboardRow& row : ranking) EXPECT_EQ(board.Standing(leaderboard, row.player), row) << row.player;
}

// A file an older server kept every submission in opens with the same boards, once and for good: a second
// opening finds the same, and a later score equal to an old best ranks after it.
TEST(ServerLeaderboardFile, TakesOverTheBoardsOfAnOlderServersFile) {
    testing_support::LogCapture log;
    testing_support::TempDir dir;
    const std::filesystem::path file = dir / "board.sqlite";
    std::vector<LeaderboardRow> drift, other;
    {
        SubmissionTableFile older(file);
        for (const auto& [player, score] : std::vector<std::pair<std::string, std::int64_t>>{
                 {"Ada", 500}, {"Bo", 800}, {"Ada", 900}, {"Cy", 800}, {"Bo", 800}, {"Ada", 300}, {"Dee", 0}})
            older.Submit(kBoard, player, score);
        older.Submit("OTHER_BOARD", "Cy", 5);
        drift = older.Ranking(kBoard);
        other = older.Ranking("OTHER_BOARD");
    }
    ASSERT_EQ(drift, (std::vector<LeaderboardRow>{{1, "Ada", 900}, {2, "Bo", 800}, {3, "Cy", 800}, {4, "Dee", 0}}));
    for (int opening = 0; opening < 2; ++opening) {
        const std::unique_ptr<ServerLeaderboard> board = ServerLeaderboard::Open(file);
        ASSERT_TRUE(board);
        EXPECT_EQ(board->Top(kBoard, 10), drift) << "opening " << opening;
        EXPECT_EQ(board->Top("OTHER_BOARD", 10), other);
        ExpectStandingsMatch(*board, kBoard, drift);
    }
    const std::unique_ptr<ServerLeaderboard> board = ServerLeaderboard::Open(file);
    ASSERT_TRUE(board->Submit(kBoard, "Eve", 900));
    EXPECT_EQ(board->Standing(kBoard, "Eve"), (LeaderboardRow{2, "Eve", 900})) << "Ada reached 900 first";
}

// The board ranks as the table of every submission did, for scores spread over the whole range a score may
// take and crowded onto a few values, while players improve, repeat and fall short of their bests.
TEST(ServerLeaderboardFile, RanksAsTheTableOfEverySubmissionDid) {
    testing_support::LogCapture log;
    testing_support::TempDir dir;
    SubmissionTableFile reference(dir / "reference.sqlite");
    const std::unique_ptr<ServerLeaderboard> board = ServerLeaderboard::Open(dir / "board.sqlite");
    ASSERT_TRUE(board);
    std::mt19937_64 random(7);
    const auto pick = [&](std::int64_t below) { return static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(below)); };
    const std::vector<std::function<std::int64_t()>> scoreKinds = {
        [&] { return pick(12); },
        [&] { return (std::int64_t{1} << 20) + pick(600); },
        [&] { return (std::int64_t{1} << 40) + pick(std::int64_t{1} << 18); },
        [&] { return std::numeric_limits<std::int64_t>::max() - pick(3); },
        [&] { return pick(std::numeric_limits<std::int64_t>::max()); },
    };
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(reference.tables->Transaction([&] {
            for (int i = 0; i < 120; ++i) {
                const std::string player = "P" + std::to_string(pick(40));
                const std::int64_t score = scoreKinds[static_cast<std::size_t>(pick(5))]();
                reference.Submit(kBoard, player, score);
                EXPECT_TRUE(board->Queue(kBoard, player, score));
            }
            return true;
        }));
        board->WaitForWrites();
        const std::vector<LeaderboardRow> ranking = reference.Ranking(kBoard);
        EXPECT_EQ(board->Top(kBoard, 1000), ranking) << "round " << round;
        ExpectStandingsMatch(*board, kBoard, ranking);
    }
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
