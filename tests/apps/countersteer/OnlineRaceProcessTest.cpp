// Two headless bot games race each other through a real room server program: they meet in one room, the
// master starts the race once both are ready, both finish, each saw the other's car go round the track, and
// the server dropped nothing.

#include <signal.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/apps/countersteer/support/GameProcess.h"
#include "tests/apps/support/RoomServerProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using testing_support::GameLaunch;
using testing_support::GameOutcome;


GameLaunch OnlineBot(const std::string& port, const std::filesystem::path& save, int seed) {
    GameLaunch launch;
    launch.args = {"--headless", "--bot",  "--online", "--connect", "127.0.0.1:" + port, "--room", "Harbour",
                   "--players",  "2",      "--seed",   std::to_string(seed), "--prefs", save.string()};
    return launch;
}

/// The largest count of states received from another player's car, and how far (m) it was seen to move.
std::pair<long, long> OtherCarSeen(const std::string& log) {
    const std::regex line(R"((\d+) states received, (?:moved )?(\d+) m)");
    std::pair<long, long> most{0, 0};
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
        most.first = std::max(most.first, std::stol((*it)[1].str()));
        most.second = std::max(most.second, std::stol((*it)[2].str()));
    }
    return most;
}

TEST(OnlineRaceProcessTest, TwoBotsRaceEachOtherThroughTheRoomServer) {
    testing_support::LogCapture capture;
    testing_support::TempDir dir;
    testing_support::RoomServerProcess server;
    const std::string port = server.Port();
    ASSERT_FALSE(port.empty()) << server.Log();

    testing_support::GameProcess first(OnlineBot(port, dir / "first.sqlite", 1), dir.Path());
    testing_support::GameProcess second(OnlineBot(port, dir / "second.sqlite", 2), dir.Path());
    const GameOutcome one = first.Wait();
    const GameOutcome two = second.Wait();

    for (const GameOutcome* bot : {&one, &two}) {
        ASSERT_EQ(bot->exitCode, 0) << bot->err;
        // The finish line, with both cars counted.
        EXPECT_TRUE(std::regex_match(bot->out, std::regex(R"(\{"playerScore":.*"track":2,"players":2\}\n)"))) << bot->out;
        const auto [states, metres] = OtherCarSeen(bot->err);
        EXPECT_GT(states, 200) << bot->err;  // 20 a second over a race of 100 s, most of it seen
        EXPECT_GT(metres, 50) << bot->err;
    }
    EXPECT_EQ(server.StopWith(SIGTERM), 0);
    const std::regex stats(R"(malformed (\d+), rate-limited (\d+), refused \d+, dropped clients (\d+))");
    std::smatch match;
    const std::string log = server.Log();
    ASSERT_TRUE(std::regex_search(log, match, stats)) << log;
    EXPECT_EQ(match[1].str(), "0") << log;
    EXPECT_EQ(match[2].str(), "0") << log;
    EXPECT_EQ(match[3].str(), "0") << log;
}

}  // namespace
