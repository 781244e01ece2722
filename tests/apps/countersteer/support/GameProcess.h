#pragma once
// Runs the real game binary as a child process for the tests that need whole processes: its save, its
// resources, a fault injector preloaded into it, an unprivileged user, a kill or a signal at a moment of the
// test's choice.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testing_support {

struct GameLaunch {
    std::vector<std::string> args;                     ///< after the program name
    std::vector<std::string> environment;              ///< "NAME=value" added to the test's own
    std::filesystem::path binary = CS_GAME_BINARY;
    bool injectFaults = false;                         ///< preload the fault injector (configured by environment)
    bool unprivileged = false;                         ///< run as "nobody" when the tests run as root
};

struct GameOutcome {
    int exitCode = -1;    ///< -1 when a signal ended it
    int signal = 0;       ///< the signal that ended it, 0 when it exited
    std::string out, err;
    std::chrono::duration<double> took{};
};

/// A started game; Wait collects it. The output goes to files in `scratch`.
class GameProcess {
public:
    GameProcess(const GameLaunch& launch, const std::filesystem::path& scratch);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    void Kill();
    /// Sends `signal` (SIGTERM, SIGINT) as a shell or a service manager would.
    void Signal(int signal);
    /// Waits until the game's stderr so far holds `text`; false when it ended or the time ran out first.
    bool WaitForError(const std::string& text, std::chrono::seconds limit);
    GameOutcome Wait();

private:
    pid_t pid = -1;
    std::filesystem::path outPath, errPath;
    std::chrono::steady_clock::time_point started;
};

/// Runs one game to its end.
GameOutcome RunGame(const GameLaunch& launch, const std::filesystem::path& scratch);

/// A headless bot race with seed 1 on the save at `save`.
GameLaunch BotRace(const std::filesystem::path& save);

/// A copy of the game that reads its resources from `folder`/resources (a copy of the shipped ones, to be
/// broken by the test): the game takes the resources beside its executable, so the binary is linked there.
std::filesystem::path GameWithOwnResources(const std::filesystem::path& folder);

/// The seed-1 bot race's finish line, as the game printed it before any change (one line, with its newline).
std::string BaselineFinishLine();

}  // namespace testing_support
