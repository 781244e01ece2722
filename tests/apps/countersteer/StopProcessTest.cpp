// The game stopped from outside: SIGTERM (a service manager, `kill`) and SIGINT (Ctrl-C) end a headless race at
// the next frame with the shell's exit code for the signal and the save as it was, and an online bot whose room
// server is not there gives up after its wait instead of trying for ever.

#include <csignal>
#include <memory>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/apps/countersteer/support/GameProcess.h"
#include "tests/apps/countersteer/support/SaveState.h"
#include "tests/apps/support/RoomServerProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::GameLaunch;
using testing_support::GameOutcome;
using testing_support::GameProcess;

bool Says(const std::string& err, const std::string& line) { return err.find(line) != std::string::npos; }

/// A loopback UDP port nobody listens on: bound for a moment to learn a free one, then let go.
std::string UnusedPort() {
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const bool bound = bind(socket, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                       getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    close(socket);
    return bound ? std::to_string(ntohs(address.sin_port)) : "7399";
}

GameLaunch OnlineBotWithoutServer(const fs::path& save, const std::string& waitSeconds) {
    GameLaunch launch;
    launch.args = {"--headless", "--bot",          "--online",  "--connect", "127.0.0.1:" + UnusedPort(),
                   "--room",     "Quay",           "--prefs",   save.string(), "--connect-wait", waitSeconds};
    return launch;
}

/// Signals the game once it is well into its run and collects it; `took` counts from the signal.
GameOutcome StopAfterAWhile(const GameLaunch& launch, const fs::path& scratch, int signal) {
    GameProcess game(launch, scratch);
    std::this_thread::sleep_for(500ms);  // the start takes some tens of ms: the race or the wait is under way
    const auto sent = std::chrono::steady_clock::now();
    game.Signal(signal);
    GameOutcome outcome = game.Wait();
    outcome.took = std::chrono::steady_clock::now() - sent;
    return outcome;
}

struct StopCase {
    int signal;
    int exitCode;  ///< 128 and the signal's number, as shells report a program the signal ended
    const char* name;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopProcessTest : public ::testing::TestWithParam<StopCase> {
protected:
    testing_support::LogCapture log;
    testing_support::TempDir dir;
    fs::path save = dir / "save" / "prefs.sqlite";
};

// Online the frames are paced to the clock, so the race lasts as long as a player's and is surely under way when
// the signal comes; the finish it would have saved does not reach the save.
TEST_P(StopProcessTest, AHeadlessRaceInProgressEndsAtTheNextFrameUnscoredWithTheSaveWhole) {
    testing_support::RoomServerProcess server;
    const std::string port = server.Port();
    ASSERT_FALSE(port.empty()) << server.Log();
    const fs::path saves[] = {dir / "first" / "prefs.sqlite", dir / "second" / "prefs.sqlite"};
    std::vector<std::unique_ptr<GameProcess>> bots;
    for (int seed = 1; seed <= 2; ++seed) {
        const fs::path& own = saves[seed - 1];
        fs::create_directories(own.parent_path());
        testing_support::MakeSeededSave(own);
        GameLaunch bot;
        bot.args = {"--headless", "--bot",  "--online", "--connect", "127.0.0.1:" + port,   "--room", "Harbour",
                    "--players",  "2",      "--seed",   std::to_string(seed), "--prefs", own.string()};
        bots.push_back(std::make_unique<GameProcess>(bot, dir.Path()));
    }
    for (const auto& bot : bots) ASSERT_TRUE(bot->WaitForError("race: Race Started", 60s));

    for (std::size_t i = 0; i < bots.size(); ++i) {
        SCOPED_TRACE(saves[i]);
        const auto sent = std::chrono::steady_clock::now();
        bots[i]->Signal(GetParam().signal);
        const GameOutcome outcome = bots[i]->Wait();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - sent;
        EXPECT_EQ(outcome.signal, 0) << "the game ended itself rather than being ended by the signal";
        EXPECT_EQ(outcome.exitCode, GetParam().exitCode) << outcome.err;
        EXPECT_LT(took, 1s);
        const std::string said = std::string("Stopped by ") + GetParam().name + "; a race in progress was not scored";
        EXPECT_TRUE(Says(outcome.err, said)) << outcome.err;
        EXPECT_EQ(outcome.out, "") << "no finish line for a race that did not finish";
        EXPECT_EQ(testing_support::ReadFinishState(saves[i]), testing_support::SeededCareer());
        EXPECT_TRUE(testing_support::MovedAside(saves[i]).empty());
    }
}

TEST_P(StopProcessTest, AnOnlineBotWaitingForItsServerStopsAtOnceToo) {
    const GameOutcome outcome = StopAfterAWhile(OnlineBotWithoutServer(save, "60"), dir.Path(), GetParam().signal);
    EXPECT_EQ(outcome.exitCode, GetParam().exitCode) << outcome.err;
    EXPECT_LT(outcome.took, 1s) << "the online frames are paced to the clock, a frame at a time";
}

INSTANTIATE_TEST_SUITE_P(Game, StopProcessTest,
                         ::testing::Values(StopCase{SIGTERM, 143, "SIGTERM"}, StopCase{SIGINT, 130, "SIGINT"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OnlineBotProcessTest, WithNoServerItGivesUpAfterItsWaitWithExitCodeFour) {
    testing_support::LogCapture log;
    testing_support::TempDir dir;
    const GameLaunch launch = OnlineBotWithoutServer(dir / "prefs.sqlite", "2");
    const GameOutcome outcome = testing_support::RunGame(launch, dir.Path());
    EXPECT_EQ(outcome.exitCode, 4) << outcome.err;
    EXPECT_GE(outcome.took, 2s);
    EXPECT_LT(outcome.took, 4s) << "the wait is bounded";
    const std::string said = "The online bot could not reach the room server at " + launch.args[4] + " within 2 s";
    EXPECT_TRUE(Says(outcome.err, said)) << outcome.err;
}

}  // namespace
