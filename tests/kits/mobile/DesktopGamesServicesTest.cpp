/*
 * Exercises a games service that keeps its account, unlocks and scores in an SQLite save, so a
 * second instance on the same path finds what the first one stored. Sign-in requests answer
 * through a callback once Advance has moved time by kAnswerDelay, not inside the call. Unlocks and
 * scores count only after an account has signed in. Each test works in its own temporary folder,
 * and the last one uses a path that cannot be opened to see every request fail in an orderly way.
 */
#include "kits/mobile/DesktopGamesServices.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using mobile::DesktopGamesServices;
using mobile::ServiceResult;

/// Asks, checks that the answer waits for a later frame, and returns it.
template <class Request>
ServiceResult Answered(DesktopGamesServices& services, Request request) {
    // Stays empty until the callback writes it, which keeps "not answered yet" apart from an
    // answer that reports failure.
    std::optional<ServiceResult> answer;
    request([&](const ServiceResult& r) { answer = r; });
    EXPECT_FALSE(answer) << "answered inside the request";
    services.Advance(DesktopGamesServices::kAnswerDelay);
    EXPECT_TRUE(answer) << "no answer after the delay";
    // A missing answer becomes a failed result, so the caller can go on checking without reading
    // an empty optional.
    return answer.value_or(ServiceResult::Failed(-1, "no answer"));
}

TEST(DesktopGamesServicesTest, SignInIsRememberedAndGuardsUnlocksAndScores) {
    engine::Runtime runtime;
    testing_support::TempDir dir;
    const auto save = dir / "prefs.sqlite";
    {
        // The enclosing block destroys this instance before the save is opened again, so the later
        // checks read stored data and not memory.
        DesktopGamesServices services(runtime, save, "Ada");
        EXPECT_EQ(services.CheckAvailability(), mobile::kSuccess);
        EXPECT_FALSE(services.LastSignedInAccount());

        // A new save holds no account, so the silent way in has nothing to resume and must ask for
        // an interactive sign-in.
        const ServiceResult silent = Answered(services, [&](auto done) { services.SignInSilently(done); });
        EXPECT_FALSE(silent.success);
        EXPECT_EQ(silent.statusCode, mobile::kSignInRequired);

        services.UnlockAchievement("before-sign-in");  // signed out: nothing is sent
        EXPECT_FALSE(services.SubmitScore("board", 10, ""));

        // The callback may be null; the sign-in still completes when the delay has passed.
        services.SignInInteractively(nullptr);
        EXPECT_FALSE(services.LastSignedInAccount()) << "signed in before the screen was done";
        services.Advance(DesktopGamesServices::kAnswerDelay);
        ASSERT_TRUE(services.LastSignedInAccount());
        EXPECT_EQ(services.LastSignedInAccount()->displayName, "Ada");
        services.UnlockAchievement("first");
        // Unlocking the same achievement twice must leave a single entry, as the list read back
        // below shows.
        services.UnlockAchievement("first");
        services.UnlockAchievement("second");
        EXPECT_TRUE(services.SubmitScore("board", 1200, ""));
        // A lower score is accepted, yet the ranking keeps the player's best: 1200 stays and 900
        // adds no second row.
        EXPECT_TRUE(services.SubmitScore("board", 900, ""));
    }
    // No player name is passed this time, so "Ada" in the ranking has to come from the save.
    DesktopGamesServices reopened(runtime, save);  // a later run of the game
    ASSERT_TRUE(reopened.LastSignedInAccount());
    EXPECT_TRUE(Answered(reopened, [&](auto done) { reopened.SignInSilently(done); }).success);
    std::vector<std::string> unlocked;
    for (const mobile::UnlockedAchievement& entry : reopened.UnlockedAchievements()) {
        unlocked.push_back(entry.id);
        EXPECT_EQ(entry.unlockedAt.size(), 20u) << entry.unlockedAt;  // yyyy-mm-ddThh:mm:ssZ
    }
    EXPECT_EQ(unlocked, (std::vector<std::string>{"first", "second"}));
    const std::vector<mobile::LeaderboardEntry> board = reopened.Ranking("board");
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].score, 1200);
    EXPECT_EQ(board[0].playerName, "Ada");
    EXPECT_TRUE(reopened.Ranking("other").empty());
}

// Saves from before the board kept a row per player hold their scores in a table without players: they move to
// the save's one account, once.
TEST(DesktopGamesServicesTest, ScoresOfAnOlderSaveMoveToItsAccount) {
    engine::Runtime runtime;
    testing_support::TempDir dir;
    const auto save = dir / "prefs.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(save.c_str(), &db), SQLITE_OK);
    // Builds the older layout by hand: one account, and two scores on one board with no player
    // column.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE games_account(id TEXT PRIMARY KEY, display_name TEXT NOT NULL);"
                           "INSERT INTO games_account VALUES('local:bo', 'Bo');"
                           "CREATE TABLE games_scores(leaderboard TEXT NOT NULL, score INTEGER NOT NULL, tag TEXT NOT NULL,"
                           " submitted_at TEXT NOT NULL DEFAULT (datetime('now')));"
                           "INSERT INTO games_scores(leaderboard, score, tag) VALUES('board', 300, ''), ('board', 800, '');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The hand-made connection is closed before the service opens the same file.
    sqlite3_close(db);
    // The first run moves the scores, keeping 800 as the better of 300 and 800. The second opens
    // the already converted save and must find the same single row, neither lost nor doubled.
    for (int run = 0; run < 2; ++run) {
        DesktopGamesServices services(runtime, save);
        const auto board = services.Ranking("board");
        ASSERT_EQ(board.size(), 1u) << "run " << run;
        EXPECT_EQ(board[0].playerName, "Bo");
        EXPECT_EQ(board[0].score, 800);
    }
}

TEST(DesktopGamesServicesTest, AnUnopenableSaveMakesTheServicesUnavailable) {
    engine::Runtime runtime;
    testing_support::LogCapture log;
    testing_support::TempDir dir;
    // SQLite can create a missing database file but not a missing folder, so this open fails.
    DesktopGamesServices services(runtime, dir / "missing-folder" / "prefs.sqlite");
    EXPECT_EQ(services.CheckAvailability(), mobile::kServiceMissing);
    // Requests still get their answer after the usual delay, as a failure, so callers are not left
    // waiting.
    EXPECT_FALSE(Answered(services, [&](auto done) { services.SignInInteractively(done); }).success);
    EXPECT_FALSE(Answered(services, [&](auto done) { services.MakeAvailable(done); }).success);
    EXPECT_FALSE(services.LastSignedInAccount());
}

}  // namespace
