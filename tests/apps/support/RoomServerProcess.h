#pragma once
// The countersteer-rooms program started by a test on a free port, in the background, with its line log read
// from a pipe and its shared leaderboard in a file of the test's; killed when the test lets go of it.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace testing_support {

class RoomServerProcess {
public:
    /// The leaderboard file to keep; empty: a fresh one in a folder of its own.
    explicit RoomServerProcess(const std::filesystem::path& leaderboard = {});
    /// With these options after the port and the statistics interval, and no leaderboard file of the test's.
    explicit RoomServerProcess(const std::vector<std::string>& options);
    ~RoomServerProcess();
    RoomServerProcess(const RoomServerProcess&) = delete;
    RoomServerProcess& operator=(const RoomServerProcess&) = delete;

    /// Reads the log until `pattern` matches or 5 s pass; the first capture group (or the whole match), or "".
    std::string WaitForLine(const std::string& pattern);
    /// The UDP port it listens on; empty when it said nothing within 5 s.
    std::string Port() { return WaitForLine(R"(listening on UDP port (\d+))"); }
    /// Sends the signal and waits up to 5 s for the exit code; -1 when it did not exit. The log is complete after.
    int StopWith(int signal);
    /// Everything it logged so far.
    const std::string& Log();

private:
    void Start(const std::vector<std::string>& options);
    void ReadLog();

    TempDir scratch;
    pid_t pid = -1;
    int logFd = -1;
    std::string log;
};

}  // namespace testing_support
