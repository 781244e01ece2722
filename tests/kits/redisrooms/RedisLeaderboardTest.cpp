// The shared boards in a real Redis the test starts: they rank as the server's own SQLite file ranks the same
// scores, a name belongs to the first key that claims it on any server, scores queued while Redis is out of reach
// are stored once it is back, and pages asked meanwhile come back unavailable rather than late. And the address
// forms --redis takes.

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kits/multiplayer/ServerLeaderboard.h"
#include "kits/redisrooms/RedisLeaderboard.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RedisServerProcess.h"
#include "tests/support/RedisServerTest.h"
#include "tests/support/TempDir.h"

namespace {

using namespace multiplayer;
using namespace redisrooms;
using Clock = std::chrono::steady_clock;

TEST(RedisAddressTest, TakesHostPortAndUrls) {
    struct Case {
        const char* text;
        const char* host;
        std::uint16_t port;
        const char* password;
        int database;
    };
    for (const Case& c : std::vector<Case>{{"127.0.0.1:6380", "127.0.0.1", 6380, "", 0},
                                           {"redis.internal", "redis.internal", 6379, "", 0},
                                           {"redis://10.0.0.5:7000/2", "10.0.0.5", 7000, "", 2},
                                           {"redis://:s3cret@db:6379", "db", 6379, "s3cret", 0},
                                           {"redis://default:pa:ss@db", "db", 6379, "pa:ss", 0}}) {
        std::string error;
        const auto address = ParseRedisAddress(c.text, error);
        ASSERT_TRUE(address) << c.text << ": " << error;
        EXPECT_EQ(address->host, c.host) << c.text;
        EXPECT_EQ(address->port, c.port) << c.text;
        EXPECT_EQ(address->password, c.password) << c.text;
        EXPECT_EQ(address->database, c.database) << c.text;
        EXPECT_EQ(address->Shown().find("s3cret"), std::string::npos) << "the log never shows the password";
    }
    for (const char* wrong : {"", ":6379", "host:0", "host:70000", "host:port", "redis://host/db"}) {
        std::string error;
        EXPECT_FALSE(ParseRedisAddress(wrong, error)) << wrong;
        EXPECT_FALSE(error.empty()) << wrong;
    }
}

class RedisLeaderboardTest : public testing_support::RedisServerTest {
protected:
    /// The page, once the reader has it; not available when 5 s pass.
    static PageRead Read(SharedBoard& board, const std::string& id, std::size_t rows, const std::string* player) {
        const std::uint64_t ticket = board.AskPage(id, rows, player);
        for (const auto deadline = Clock::now() + std::chrono::seconds(5); Clock::now() < deadline;) {
            for (PageRead& read : board.TakePages())
                if (read.ticket == ticket) return std::move(read);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return {};
    }
    /// The outcomes of every ticket, waiting up to 5 s for them.
    static std::map<std::uint64_t, bool> Outcomes(SharedBoard& board, std::size_t count) {
        std::map<std::uint64_t, bool> outcomes;
        for (const auto deadline = Clock::now() + std::chrono::seconds(5);
             Clock::now() < deadline && outcomes.size() < count;) {
            for (const WrittenScore& written : board.TakeWritten()) outcomes[written.ticket] = written.stored;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return outcomes;
    }
};

// The same scores, in the same order, into the server's own file and into Redis: every page and every player's own
// row alike, equal scores, repeats and lower scores included.
TEST_F(RedisLeaderboardTest, RanksAsTheServersOwnFileRanks) {
    testing_support::TempDir dir;
    const auto file = ServerLeaderboard::Open(dir / "board.sqlite");
    ASSERT_TRUE(file);
    RedisLeaderboard shared(address);
    std::mt19937 random(7);
    std::vector<std::string> players;
    for (int i = 0; i < 40; ++i) players.push_back("P" + std::to_string(i));
    for (int i = 0; i < 600; ++i) {
        const std::string& player = players[random() % players.size()];
        const std::int64_t score = static_cast<std::int64_t>(random() % 30) * 100;  // many ties
        ASSERT_TRUE(file->Submit("drift", player, score));
        ASSERT_TRUE(shared.Submit("drift", player, score));
    }
    for (const std::size_t rows : {std::size_t{0}, std::size_t{1}, std::size_t{10}, std::size_t{50}}) {
        const PageRead read = Read(shared, "drift", rows, nullptr);
        ASSERT_TRUE(read.available);
        EXPECT_EQ(read.page.rows, file->Top("drift", rows)) << rows << " rows";
    }
    for (const std::string& player : players) {
        const PageRead read = Read(shared, "drift", 3, &player);
        ASSERT_TRUE(read.available);
        EXPECT_EQ(read.page.own, file->Standing("drift", player)) << player;
    }
    const std::string nobody = "Nobody";
    EXPECT_FALSE(Read(shared, "drift", 3, &nobody).page.own);
    EXPECT_TRUE(Read(shared, "another board", 5, nullptr).page.rows.empty());
}

TEST_F(RedisLeaderboardTest, ANameIsTheFirstClaimingKeysOnEveryServer) {
    RedisLeaderboard first(address), second(address);
    const KeyDigest ada = DigestOf({1}), eve = DigestOf({2});
    EXPECT_EQ(second.OwnerOf("Ada").known, NameOwner::Known::Unknown) << "only Redis can tell";
    const auto mine = first.QueueNameClaim("Ada", ada);
    ASSERT_TRUE(mine);
    EXPECT_TRUE(Outcomes(first, 1)[*mine]);
    const auto theirs = second.QueueNameClaim("Ada", eve);
    const auto again = second.QueueNameClaim("Ada", ada);
    const auto outcomes = Outcomes(second, 2);
    EXPECT_FALSE(outcomes.at(*theirs));
    EXPECT_TRUE(outcomes.at(*again));
    // Settled once, the holder is known on that server from then on.
    const NameOwner owner = second.OwnerOf("Ada");
    EXPECT_EQ(owner.known, NameOwner::Known::Held);
    EXPECT_EQ(owner.key, ada);
}

TEST_F(RedisLeaderboardTest, ScoresWaitWhileRedisIsDownAndPagesSayUnavailable) {
    RedisLeaderboard board(address);
    ASSERT_TRUE(board.Submit("drift", "Ada", 10));
    redis->Stop(SIGKILL);
    const auto ticket = board.QueueScore("drift", "Ada", 20);
    ASSERT_TRUE(ticket);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_TRUE(board.TakeWritten().empty()) << "a score Redis never had was answered";
    EXPECT_FALSE(Read(board, "drift", 5, nullptr).available);
    ASSERT_TRUE(redis->Start()) << redis->Log();
    EXPECT_TRUE(Outcomes(board, 1)[*ticket]);
    const std::string ada = "Ada";
    PageRead read;
    for (const auto deadline = Clock::now() + std::chrono::seconds(5); Clock::now() < deadline && !read.available;)
        read = Read(board, "drift", 5, &ada);
    ASSERT_TRUE(read.available);
    EXPECT_EQ(read.page.rows, (std::vector<LeaderboardRow>{{1, "Ada", 20}}));
}

// A Redis that answers but refuses writes (here for want of replicas; a full disk looks the same) has not stored
// the score: it waits, unacknowledged, until Redis takes it.
TEST_F(RedisLeaderboardTest, AScoreRedisRefusesToWriteWaitsUntilItTakesIt) {
    RedisLeaderboard board(address);
    ASSERT_TRUE(board.Submit("drift", "Ada", 10));
    ASSERT_TRUE(redis->Command({"CONFIG", "SET", "min-replicas-to-write", "1"}));
    const auto ticket = board.QueueScore("drift", "Ada", 20);
    ASSERT_TRUE(ticket);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_TRUE(board.TakeWritten().empty()) << "a score Redis refused was answered";
    ASSERT_TRUE(redis->Command({"CONFIG", "SET", "min-replicas-to-write", "0"}));
    EXPECT_TRUE(Outcomes(board, 1)[*ticket]);
}

}  // namespace
