// The outbox of scores on their way to the shared leaderboard: one per board, the highest, and an answer for
// a score that was replaced never takes its replacement out.

#include "kits/mobile/ScoreOutbox.h"

#include <gtest/gtest.h>

#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using mobile::QueuedScore;
using mobile::SaveTables;
using mobile::ScoreOutbox;

class ScoreOutboxTest : public ::testing::Test {
protected:
    std::vector<std::pair<std::string, std::int64_t>> Waiting() const {
        std::vector<std::pair<std::string, std::int64_t>> waiting;
        for (const QueuedScore& score : outbox.Pending()) waiting.emplace_back(score.leaderboardId, score.score);
        return waiting;
    }

    testing_support::LogCapture log;
    testing_support::TempDir dir;
    std::unique_ptr<SaveTables> tables = SaveTables::Open(dir / "prefs.sqlite", ScoreOutbox::kSchema, "test");
    ScoreOutbox outbox{*tables};
};

TEST_F(ScoreOutboxTest, KeepsTheHighestScorePerBoard) {
    ASSERT_TRUE(outbox.Queue("drift", 500));
    ASSERT_TRUE(outbox.Queue("drift", 300));  // lower: the 500 stays
    ASSERT_TRUE(outbox.Queue("drift", 500));  // equal: the first stays
    ASSERT_TRUE(outbox.Queue("laps", 10));
    EXPECT_EQ(Waiting(), (std::vector<std::pair<std::string, std::int64_t>>{{"drift", 500}, {"laps", 10}}));
    ASSERT_TRUE(outbox.Queue("drift", 700));
    EXPECT_EQ(Waiting(), (std::vector<std::pair<std::string, std::int64_t>>{{"laps", 10}, {"drift", 700}}));
}

TEST_F(ScoreOutboxTest, TheAnswerForAReplacedScoreLeavesItsReplacement) {
    ASSERT_TRUE(outbox.Queue("drift", 500));
    const std::int64_t sent = outbox.Pending().at(0).id;
    ASSERT_TRUE(outbox.Queue("drift", 700));  // made while the 500 was on its way
    ASSERT_TRUE(outbox.Remove(sent));
    EXPECT_EQ(Waiting(), (std::vector<std::pair<std::string, std::int64_t>>{{"drift", 700}}));
    ASSERT_TRUE(outbox.Remove(outbox.Pending().at(0).id));
    EXPECT_TRUE(outbox.Pending().empty());

    // The save keeps what waits for the next run.
    ASSERT_TRUE(outbox.Queue("drift", 900));
    tables.reset();
    auto reopened = SaveTables::Open(dir / "prefs.sqlite", ScoreOutbox::kSchema, "test");
    ASSERT_TRUE(reopened);
    ASSERT_EQ(ScoreOutbox(*reopened).Pending().size(), 1u);
    EXPECT_EQ(ScoreOutbox(*reopened).Pending()[0].score, 900);
}

}  // namespace
