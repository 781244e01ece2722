/*
 * Spawns the room server with its stderr on a pipe and gathers what it writes in log. The pipe is
 * drained only when WaitForLine, StopWith or Log calls ReadLog; no thread reads in the background.
 * pid stays positive until StopWith has collected the process, and the destructor kills and
 * collects one that is still there.
 */
#include "tests/apps/support/RoomServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

extern char** environ;

namespace testing_support {
namespace {
using Clock = std::chrono::steady_clock;
}

RoomServerProcess::RoomServerProcess(const std::filesystem::path& leaderboard) {
    Start({"--leaderboard", (leaderboard.empty() ? scratch / "leaderboard.sqlite" : leaderboard).string()});
}

RoomServerProcess::RoomServerProcess(const std::vector<std::string>& options) { Start(options); }

void RoomServerProcess::Start(const std::vector<std::string>& options) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Port 0 lets the system pick a free port, which is why Port has to learn the number from the
    // log.
    std::vector<const char*> argv = {CS_ROOMS_BINARY, "--port", "0", "--stats-interval", "0"};
    for (const std::string& option : options) argv.push_back(option.c_str());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid, CS_ROOMS_BINARY, &actions, nullptr, const_cast<char**>(argv.data()), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    logFd = fds[0];
    // Lets ReadLog return once the pipe is empty; a blocking read would wait for the server's next
    // output and overrun the deadlines.
    fcntl(logFd, F_SETFL, O_NONBLOCK);
}

RoomServerProcess::~RoomServerProcess() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(logFd);
}

// Searches the whole log from its start, so a line logged before the call matches at once, and
// repeating a pattern returns the same first match.
std::string RoomServerProcess::WaitForLine(const std::string& pattern) {
    const std::regex expression(pattern);
    for (const auto deadline = Clock::now() + std::chrono::seconds(5); Clock::now() < deadline;) {
        ReadLog();
        if (std::smatch match; std::regex_search(log, match, expression))
            return match.size() > 1 ? match[1].str() : match[0].str();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

int RoomServerProcess::StopWith(int signal) {
    kill(pid, signal);
    for (const auto deadline = Clock::now() + std::chrono::seconds(5); Clock::now() < deadline;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // Keeps the destructor from signalling a process number the system may have reused.
            // After a timeout pid stays set, and the destructor kills the server.
            pid = -1;
            ReadLog();
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

const std::string& RoomServerProcess::Log() {
    ReadLog();
    return log;
}

void RoomServerProcess::ReadLog() {
    char buffer[4096];
    // Stops at 0, when the write end is closed, and at -1, when nothing is waiting.
    for (ssize_t n; (n = read(logFd, buffer, sizeof buffer)) > 0;) log.append(buffer, static_cast<std::size_t>(n));
}

}  // namespace testing_support
