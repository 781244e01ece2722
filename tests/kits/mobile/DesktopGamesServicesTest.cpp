#include "kits/mobile/DesktopGamesServices.h"

#include <gtest/gtest.h>

#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using mobile::DesktopGamesServices;
using mobile::ServiceResult;

TEST(DesktopGamesServicesTest, SignInIsRememberedAndGuardsUnlocksAndScores) {
    testing_support::TempDir dir;
    const auto save = dir / "prefs.sqlite";
    {
        DesktopGamesServices services(save);
        EXPECT_EQ(services.CheckAvailability(), mobile::kSuccess);
        EXPECT_FALSE(services.LastSignedInAccount());

        ServiceResult silent;
        services.SignInSilently([&](const ServiceResult& r) { silent = r; });
        EXPECT_FALSE(silent.success);
        EXPECT_EQ(silent.statusCode, mobile::kSignInRequired);

        services.UnlockAchievement("before-sign-in");  // signed out: nothing is sent
        services.SubmitScore("board", 10, "");

        ServiceResult interactive;
        services.SignInInteractively([&](const ServiceResult& r) { interactive = r; });
        EXPECT_TRUE(interactive.success);
        services.UnlockAchievement("first");
        services.UnlockAchievement("first");
        services.UnlockAchievement("second");
        services.SubmitScore("board", 1200, "");
        services.SubmitScore("board", 900, "");
    }
    DesktopGamesServices reopened(save);  // a later run of the game
    ASSERT_TRUE(reopened.LastSignedInAccount());
    ServiceResult silent;
    reopened.SignInSilently([&](const ServiceResult& r) { silent = r; });
    EXPECT_TRUE(silent.success);
    std::vector<std::string> unlocked;
    for (const mobile::UnlockedAchievement& entry : reopened.UnlockedAchievements()) {
        unlocked.push_back(entry.id);
        EXPECT_EQ(entry.unlockedAt.size(), 20u) << entry.unlockedAt;  // yyyy-mm-ddThh:mm:ssZ
    }
    EXPECT_EQ(unlocked, (std::vector<std::string>{"first", "second"}));
    const std::vector<mobile::LeaderboardEntry> board = reopened.Ranking("board");
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].score, 1200);
    EXPECT_TRUE(reopened.Ranking("other").empty());
}

TEST(DesktopGamesServicesTest, AnUnopenableSaveMakesTheServicesUnavailable) {
    testing_support::LogCapture log;
    testing_support::TempDir dir;
    DesktopGamesServices services(dir / "missing-folder" / "prefs.sqlite");
    EXPECT_EQ(services.CheckAvailability(), mobile::kServiceMissing);
    ServiceResult result;
    services.SignInInteractively([&](const ServiceResult& r) { result = r; });
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(services.LastSignedInAccount());
}

}  // namespace
