#include "kits/mobile/LocalLeaderboard.h"

#include <gtest/gtest.h>

#include "engine/prefs/SqlitePreferenceBackend.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using mobile::LeaderboardEntry;
using mobile::LocalLeaderboard;
using mobile::PlayerAccount;
using mobile::SaveTables;

const PlayerAccount kAda{"local:ada", "Ada", ""};
const PlayerAccount kBo{"local:bo", "Bo", ""};
const PlayerAccount kCy{"local:cy", "Cy", ""};

struct Submission {
    PlayerAccount player;
    std::int64_t score;
};

struct RankingCase {
    const char* what;
    std::vector<Submission> submissions;
    std::vector<std::pair<std::string, std::int64_t>> expected;  // player name and score, rank order
};

class LocalLeaderboardTest : public ::testing::TestWithParam<RankingCase> {
protected:
    std::unique_ptr<SaveTables> OpenTables() { return SaveTables::Open(dir / "prefs.sqlite", LocalLeaderboard::kSchema, "test"); }
    testing_support::TempDir dir;
};

TEST_P(LocalLeaderboardTest, RanksEachPlayersBestFirst) {
    const RankingCase& c = GetParam();
    auto tables = OpenTables();
    ASSERT_TRUE(tables);
    LocalLeaderboard board(*tables);
    for (const Submission& s : c.submissions) ASSERT_TRUE(board.Submit("drift", s.player, s.score, ""));
    board.Submit("other", kCy, 999999, "");  // another board never mixes in

    const std::vector<LeaderboardEntry> ranking = board.Ranking("drift");
    ASSERT_EQ(ranking.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < ranking.size(); ++i) {
        EXPECT_EQ(ranking[i].rank, static_cast<int>(i) + 1) << c.what;
        EXPECT_EQ(ranking[i].playerName, c.expected[i].first) << c.what;
        EXPECT_EQ(ranking[i].score, c.expected[i].second) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocalLeaderboardTest,
    ::testing::Values(
        // Nobody has submitted: an empty board.
        RankingCase{"empty", {}, {}},
        // A worse later run does not replace a player's best; one row per player.
        RankingCase{"best per player", {{kAda, 500}, {kAda, 900}, {kAda, 300}}, {{"Ada", 900}}},
        // Players by their bests, best first, whatever the order of submission.
        RankingCase{"ordered", {{kBo, 100}, {kAda, 700}, {kCy, 400}, {kBo, 800}}, {{"Bo", 800}, {"Ada", 700}, {"Cy", 400}}},
        // Equal bests: who reached the score first ranks higher, and a later repeat does not change that.
        RankingCase{"ties", {{kBo, 600}, {kAda, 600}, {kBo, 600}}, {{"Bo", 600}, {"Ada", 600}}},
        // Zero and negative scores are kept as submitted (a save without races submits 0).
        RankingCase{"zero", {{kAda, 0}, {kBo, -5}}, {{"Ada", 0}, {"Bo", -5}}}));

TEST(LocalLeaderboardFile, SharesTheSaveWithThePreferencesAndSurvivesAReopen) {
    testing_support::TempDir dir;
    const auto path = dir / "prefs.sqlite";
    auto prefs = engine::SqlitePreferenceBackend::Open(path);
    ASSERT_TRUE(prefs);
    ASSERT_TRUE(prefs->Write("BestScore", engine::PreferenceValue{std::int32_t{1200}}));
    {
        auto tables = SaveTables::Open(path, LocalLeaderboard::kSchema, "test");
        ASSERT_TRUE(tables);
        LocalLeaderboard(*tables).Submit("drift", kAda, 1200, "");
    }
    // The preferences still read, and the board is there for a later run.
    ASSERT_TRUE(prefs->Write("Currency", engine::PreferenceValue{std::int32_t{5}}));
    prefs.reset();
    prefs = engine::SqlitePreferenceBackend::Open(path);
    ASSERT_TRUE(prefs);
    const auto entries = prefs->LoadAll();
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), 2u);
    auto tables = SaveTables::Open(path, LocalLeaderboard::kSchema, "test");
    ASSERT_TRUE(tables);
    const auto ranking = LocalLeaderboard(*tables).Ranking("drift");
    ASSERT_EQ(ranking.size(), 1u);
    EXPECT_EQ(ranking[0].score, 1200);
}

TEST(LocalLeaderboardFile, ARefusedSubmissionIsReportedAndLeavesNoRow) {
    testing_support::LogCapture log;
    testing_support::TempDir dir;
    auto tables = SaveTables::Open(dir / "prefs.sqlite", LocalLeaderboard::kSchema, "test");
    ASSERT_TRUE(tables);
    LocalLeaderboard board(*tables);
    // The second statement fails, so the transaction takes the first back with it.
    EXPECT_FALSE(tables->Transaction([&] {
        return board.Submit("drift", kAda, 10, "") && tables->Change("INSERT INTO no_such_table VALUES(1)");
    }));
    EXPECT_TRUE(board.Ranking("drift").empty());
}

}  // namespace
