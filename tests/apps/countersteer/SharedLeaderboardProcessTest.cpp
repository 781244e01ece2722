// The shared leaderboard as players on two saves meet it: a real room server keeps the board in its own file,
// two headless bot races as two players on saves that name the server submit to it without changing the race,
// and `--leaderboard --connect` prints the shared board best first, the same after the server was killed and
// started again, or says it cannot reach the server.

#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "engine/prefs/SqlitePreferenceBackend.h"
#include "kits/multiplayer/ConnectionSettings.h"
#include "tests/apps/countersteer/support/GameProcess.h"
#include "tests/apps/countersteer/support/SaveState.h"
#include "tests/apps/support/RoomServerProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::GameLaunch;
using testing_support::GameOutcome;

/// A fresh save whose online settings name the server at 127.0.0.1:port.
void PointSaveAt(const fs::path& save, const std::string& port) {
    fs::create_directories(save.parent_path());
    auto prefs = engine::SqlitePreferenceBackend::Open(save);
    ASSERT_TRUE(prefs);
    ASSERT_TRUE(prefs->Write(multiplayer::ConnectionSettings::kAddressKey, engine::PreferenceValue{std::string("127.0.0.1")}));
    ASSERT_TRUE(prefs->Write(multiplayer::ConnectionSettings::kPortKey, engine::PreferenceValue{std::stoi(port)}));
}

class SharedLeaderboardProcessTest : public ::testing::Test {
protected:
    GameOutcome Race(const fs::path& save, const std::string& player) {
        GameLaunch race = testing_support::BotRace(save);
        race.args.insert(race.args.end(), {"--player", player});
        return testing_support::RunGame(race, dir.Path());
    }
    GameOutcome Listing(const std::string& port) {
        GameLaunch launch;
        launch.args = {"--leaderboard", "--connect", "127.0.0.1:" + port};
        return testing_support::RunGame(launch, dir.Path());
    }

    testing_support::LogCapture log;
    testing_support::TempDir dir;
};

// Each race submits the save's best so far 3 s after it starts, and a finish that raises it submits the new
// best: Ada's one race and Bo's first reach the same best, Ada first. The board shows each player once, by the
// name the game gave the connection, best first and equal bests in the order they were reached.
TEST_F(SharedLeaderboardProcessTest, TwoPlayersOnTwoSavesSeeEachOthersBestFromTheServer) {
    testing_support::RoomServerProcess server(dir / "leaderboard.sqlite");
    const std::string port = server.Port();
    ASSERT_FALSE(port.empty()) << server.Log();
    const fs::path ada = dir / "ada" / "prefs.sqlite", bo = dir / "bo" / "prefs.sqlite";
    PointSaveAt(ada, port);
    PointSaveAt(bo, port);

    for (const auto& [save, player, first] :
         std::vector<std::tuple<fs::path, std::string, bool>>{{ada, "Ada", true}, {bo, "Bo", true}, {bo, "Bo", false}}) {
        const GameOutcome race = Race(save, player);
        ASSERT_EQ(race.exitCode, 0) << race.err;
        if (first) {
            EXPECT_EQ(race.out, testing_support::BaselineFinishLine()) << "the server does not change the race";
        }
        EXPECT_NE(race.err.find("stored on the shared leaderboard at 127.0.0.1:" + port), std::string::npos) << race.err;
    }

    const std::string best = std::to_string(testing_support::SeedOneRace().entry);
    const std::string expected = "{\"rank\":1,\"player\":\"Ada\",\"score\":" + best +
                                 "}\n{\"rank\":2,\"player\":\"Bo\",\"score\":" + best + "}\n";
    const GameOutcome board = Listing(port);
    EXPECT_EQ(board.exitCode, 0) << board.err;
    EXPECT_EQ(board.out, expected);

    // What the server acknowledged was on disk: killed outright and started again, it has the same board.
    server.StopWith(SIGKILL);
    testing_support::RoomServerProcess restarted(dir / "leaderboard.sqlite");
    const std::string again = restarted.Port();
    ASSERT_FALSE(again.empty()) << restarted.Log();
    EXPECT_EQ(Listing(again).out, expected);

    ASSERT_EQ(restarted.StopWith(SIGTERM), 0) << restarted.Log();
    const GameOutcome unreachable = Listing(again);
    EXPECT_NE(unreachable.exitCode, 0);
    EXPECT_EQ(unreachable.out, "");
    EXPECT_NE(unreachable.err.find("Cannot reach the room server at 127.0.0.1:" + again + " for the shared leaderboard"),
              std::string::npos)
        << unreachable.err;
}

// With the server down a race finishes the same, without waiting for it, and keeps its score for later.
TEST_F(SharedLeaderboardProcessTest, ARaceWithTheServerDownKeepsItsScoreForLater) {
    std::string port;
    {
        testing_support::RoomServerProcess gone;
        port = gone.Port();
        ASSERT_FALSE(port.empty());
    }
    const fs::path save = dir / "save" / "prefs.sqlite";
    PointSaveAt(save, port);
    const GameOutcome race = Race(save, "Ada");
    ASSERT_EQ(race.exitCode, 0) << race.err;
    EXPECT_EQ(race.out, testing_support::BaselineFinishLine());
    EXPECT_NE(race.err.find("1 score(s) stay in the save until the shared leaderboard at 127.0.0.1:" + port),
              std::string::npos)
        << race.err;
}

}  // namespace
