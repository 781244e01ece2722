// The leaderboard as a player sees it from the command line: a headless race's best score reaches the save's
// leaderboard, and `--leaderboard` prints it.

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/apps/countersteer/support/GameProcess.h"
#include "tests/apps/countersteer/support/SaveState.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::GameLaunch;
using testing_support::GameOutcome;

class LeaderboardProcessTest : public ::testing::Test {
protected:
    GameOutcome Run(std::vector<std::string> args) {
        GameLaunch launch;
        launch.args = std::move(args);
        launch.environment = {"USER=Ada"};  // the desktop profile's name
        return testing_support::RunGame(launch, dir.Path());
    }
    GameOutcome Leaderboard() { return Run({"--leaderboard", "--prefs", save.string()}); }

    testing_support::LogCapture log;
    testing_support::TempDir dir;
    fs::path save = dir / "save" / "prefs.sqlite";
};

// The first race's finish raises the best score, which goes to the board at once, although the headless game
// ends with the finish; the same race again raises nothing, and the board shows the player once, with the best.
TEST_F(LeaderboardProcessTest, AHeadlessRacesBestScoreReachesTheLeaderboard) {
    GameLaunch race = testing_support::BotRace(save);
    race.environment = {"USER=Ada"};
    const std::string best = "{\"rank\":1,\"player\":\"Ada\",\"score\":" +
                             std::to_string(testing_support::SeedOneRace().entry) + "}\n";
    const GameOutcome first = testing_support::RunGame(race, dir.Path());
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, testing_support::BaselineFinishLine());
    GameOutcome board = Leaderboard();
    EXPECT_EQ(board.exitCode, 0) << board.err;
    EXPECT_EQ(board.out, best);

    const GameOutcome second = testing_support::RunGame(race, dir.Path());
    ASSERT_EQ(second.exitCode, 0) << second.err;
    board = Leaderboard();
    EXPECT_EQ(board.exitCode, 0) << board.err;
    EXPECT_EQ(board.out, best);
}

// Listing only reads: a missing save stays missing, and a file that is no save is left as it was.
TEST_F(LeaderboardProcessTest, ListingNeverChangesTheSave) {
    GameOutcome board = Leaderboard();
    EXPECT_EQ(board.exitCode, 0) << board.err;
    EXPECT_EQ(board.out, "");
    EXPECT_FALSE(fs::exists(save));

    fs::create_directories(save.parent_path());
    const std::string junk = "these are not the bytes of a save";
    std::ofstream(save) << junk;
    board = Leaderboard();
    EXPECT_EQ(board.exitCode, 1);
    EXPECT_EQ(board.out, "");
    EXPECT_NE(board.err.find("Cannot read the leaderboard in " + save.string()), std::string::npos) << board.err;
    std::ifstream kept(save);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), junk);
}

}  // namespace
