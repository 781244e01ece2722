// Two headless bot games race each other through a real room server program: they meet in one room, the
// master starts the race once both are ready, both finish, each saw the other's car go round the track, and
// the server dropped nothing.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/apps/countersteer/support/GameProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::GameLaunch;
using testing_support::GameOutcome;

/// The room server program on a free port, its log read from a pipe.
class RoomServerProgram {
public:
    RoomServerProgram() {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const char* argv[] = {CS_ROOMS_BINARY, "--port", "0", "--stats-interval", "0", nullptr};
        EXPECT_EQ(posix_spawn(&pid, CS_ROOMS_BINARY, &actions, nullptr, const_cast<char**>(argv), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        logFd = fds[0];
        fcntl(logFd, F_SETFL, O_NONBLOCK);
    }
    ~RoomServerProgram() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(logFd);
    }
    /// The port it listens on; empty when it said nothing within 5 s.
    std::string Port() {
        const std::regex listening(R"(listening on UDP port (\d+))");
        for (const auto deadline = Clock::now() + std::chrono::seconds(5); Clock::now() < deadline;) {
            Read();
            if (std::smatch match; std::regex_search(log, match, listening)) return match[1].str();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return {};
    }
    /// SIGTERM, then its exit code (-1 when it did not exit within 5 s); the log is complete afterwards.
    int Stop() {
        kill(pid, SIGTERM);
        for (const auto deadline = Clock::now() + std::chrono::seconds(5); Clock::now() < deadline;) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                Read();
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    const std::string& Log() {
        Read();
        return log;
    }

private:
    void Read() {
        char buffer[4096];
        for (ssize_t n; (n = read(logFd, buffer, sizeof buffer)) > 0;) log.append(buffer, static_cast<std::size_t>(n));
    }

    pid_t pid = -1;
    int logFd = -1;
    std::string log;
};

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
    RoomServerProgram server;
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
    EXPECT_EQ(server.Stop(), 0);
    const std::regex stats(R"(malformed (\d+), rate-limited (\d+), refused \d+, dropped clients (\d+))");
    std::smatch match;
    const std::string log = server.Log();
    ASSERT_TRUE(std::regex_search(log, match, stats)) << log;
    EXPECT_EQ(match[1].str(), "0") << log;
    EXPECT_EQ(match[2].str(), "0") << log;
    EXPECT_EQ(match[3].str(), "0") << log;
}

}  // namespace
