/*
 * Starts a game with fork and execve, its stdout and stderr redirected to numbered files that a
 * test can read back even while the game runs. The constructor launches, Signal and WaitForError
 * act on the running child, and Wait collects it and returns the outcome. A positive pid marks a
 * child not yet collected; Wait resets it to -1, after which the other methods leave processes
 * alone.
 */
#include "tests/apps/countersteer/support/GameProcess.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Raised before use, so the first game writes game1.out and game1.err, and later ones in the same
// folder get files of their own.
int counter = 0;

}  // namespace

GameProcess::GameProcess(const GameLaunch& launch, const fs::path& scratch) {
    const int n = ++counter;
    outPath = scratch / ("game" + std::to_string(n) + ".out");
    errPath = scratch / ("game" + std::to_string(n) + ".err");

    // The test's own environment, with the launch's entries replacing those of the same name.
    std::vector<std::string> added = launch.environment;
    std::string asan = "ASAN_OPTIONS=";
    if (const char* inherited = std::getenv("ASAN_OPTIONS")) asan += std::string(inherited) + ":";
    // The injector is preloaded ahead of the sanitizer's runtime; it only forwards calls.
    added.push_back(asan + "verify_asan_link_order=0");
    if (launch.injectFaults) added.push_back("LD_PRELOAD=" CS_FAULT_INJECTOR);
    const auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string inherited = *entry;
        // An inherited entry with an added name is dropped, not just followed by the new one:
        // getenv commonly returns the first match and would still see the old value.
        const bool replaced = std::any_of(added.begin(), added.end(),
                                          [&](const std::string& own) { return name(own) == name(inherited); });
        if (!replaced) environment.push_back(inherited);
    }
    environment.insert(environment.end(), added.begin(), added.end());

    std::vector<std::string> args{launch.binary.string()};
    args.insert(args.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv, envp;
    // The pointers refer into args and environment, so neither may change from here on. Both
    // arrays are built before fork because the child of a multi-threaded process can't safely
    // allocate memory before execve.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    started = std::chrono::steady_clock::now();
    pid = fork();
    // The parent leaves here, also when fork failed: pid is then -1 and Wait returns a default
    // outcome.
    if (pid != 0) return;
    // Opened before the privileges are dropped, since the unprivileged user may have no write
    // access to the scratch folder.
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(120);
    constexpr uid_t kNobody = 65534;
    // Groups go first and the user last: after setuid the process has lost the right to change its
    // groups.
    if (launch.unprivileged && getuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
        _exit(121);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve failed. _exit skips the exit handlers and stdio buffers inherited
    // from the test process; 120, 121 and 122 tell which step failed.
    _exit(122);
}

GameProcess::~GameProcess() {
    if (pid > 0) {
        Kill();
        Wait();
    }
}

void GameProcess::Kill() { Signal(SIGKILL); }

void GameProcess::Signal(int signal) {
    // The guard matters because kill with -1 would signal every process the user is allowed to
    // signal.
    if (pid > 0) kill(pid, signal);
}

bool GameProcess::WaitForError(const std::string& text, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ReadAll(errPath).find(text) != std::string::npos) return true;
        siginfo_t ended{};  // left to be collected by Wait
        // While the game still runs, WNOHANG makes waitid succeed with si_pid left at 0, so a
        // nonzero si_pid means it has ended.
        if (pid <= 0 || waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            ended.si_pid != 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

GameOutcome GameProcess::Wait() {
    GameOutcome outcome;
    if (pid <= 0) return outcome;
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    outcome.took = std::chrono::steady_clock::now() - started;
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    outcome.out = ReadAll(outPath);
    outcome.err = ReadAll(errPath);
    return outcome;
}

GameOutcome RunGame(const GameLaunch& launch, const fs::path& scratch) { return GameProcess(launch, scratch).Wait(); }

GameLaunch BotRace(const fs::path& save) {
    GameLaunch launch;
    launch.args = {"--headless", "--bot", "--seed", "1", "--prefs", save.string()};
    return launch;
}

fs::path GameWithOwnResources(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path binary = folder / "countersteer";
    std::error_code error;
    fs::create_hard_link(CS_GAME_BINARY, binary, error);
    if (error) fs::copy_file(CS_GAME_BINARY, binary, fs::copy_options::overwrite_existing);
    // Throws when a resource file is already there, so each call needs a folder without resources
    // of its own.
    fs::copy(CS_TEST_RESOURCES, folder / "resources", fs::copy_options::recursive);
    return binary;
}

std::string BaselineFinishLine() { return ReadAll(CS_BASELINE_SEED1); }

}  // namespace testing_support
