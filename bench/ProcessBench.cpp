// The game as a user starts it, timed from outside: the whole headless bot race process (wall time and peak
// resident memory, as `/usr/bin/time -f "%e s %M KB"` reports them) and, under Xvfb, how long the window takes
// to show its first frame (the `--screenshot --frames 1` line that frame 1 was read back and written).
// Each runs the game binary several times and prints the median, with the time of every log line of the median
// run so the start-up can be read stage by stage. CS_GAME_BINARY in the environment picks another build of the
// game to compare with.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchSize.h"
#include "tests/support/XvfbDisplay.h"

namespace {

const int kRuns = bench::Sized(9, 1);
constexpr double kGiveUpSeconds = 60.0;

std::string GameBinary() {
    const char* chosen = std::getenv("CS_GAME_BINARY");
    return chosen != nullptr && chosen[0] != '\0' ? chosen : CS_GAME_BINARY;
}

/// A fresh folder for one run's save and screenshot, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "countersteer-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::filesystem::path path;
};

struct LogLine {
    double at = 0.0;  ///< (s) after the process was started
    std::string text;
};

struct ProcessRun {
    bool started = false;
    int exitCode = -1;
    double wallSeconds = 0.0;  ///< from fork to exit
    long peakRssKb = 0;        ///< the child's largest resident set
    std::string out;           ///< everything it printed to stdout
    std::vector<LogLine> log;  ///< its stderr, line by line, stamped as the lines arrived
};

/// Runs the binary with `args` to its end (killed after kGiveUpSeconds), reading stdout and stderr as it goes.
ProcessRun Run(const std::vector<std::string>& args) {
    ProcessRun run;
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0) return run;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return run;
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(outPipe[0]);
        close(outPipe[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    if (child < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return run;
    }
    run.started = true;
    const auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };

    std::string partial;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    while (open > 0 && seconds() < kGiveUpSeconds) {
        if (poll(fds, 2, 100) <= 0) continue;
        for (pollfd& fd : fds) {
            if (fd.fd < 0 || (fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            char buffer[4096];
            const ssize_t got = read(fd.fd, buffer, sizeof buffer);
            if (got <= 0) {
                close(fd.fd);
                fd.fd = -1;
                --open;
                continue;
            }
            if (fd.fd == outPipe[0]) {
                run.out.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            const double at = seconds();
            partial.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t end = partial.find('\n'); end != std::string::npos; end = partial.find('\n')) {
                run.log.push_back({at, partial.substr(0, end)});
                partial.erase(0, end + 1);
            }
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    if (open > 0) kill(child, SIGKILL);

    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.wallSeconds = seconds();
    run.peakRssKb = usage.ru_maxrss;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

/// The run whose `measure` is the median of all runs.
const ProcessRun& MedianRun(const std::vector<ProcessRun>& runs, double (*measure)(const ProcessRun&)) {
    std::vector<const ProcessRun*> order;
    for (const ProcessRun& run : runs) order.push_back(&run);
    std::sort(order.begin(), order.end(),
              [&](const ProcessRun* a, const ProcessRun* b) { return measure(*a) < measure(*b); });
    return *order[order.size() / 2];
}

void PrintTimeline(const ProcessRun& run) {
    for (const LogLine& line : run.log)
        if (line.text.rfind("ALSA lib", 0) != 0) std::printf("  %7.1f ms  %s\n", line.at * 1000.0, line.text.c_str());
    std::printf("  %7.1f ms  (exit %d)\n", run.wallSeconds * 1000.0, run.exitCode);
}

// --- The headless bot race -----------------------------------------------------------------------------------

double Wall(const ProcessRun& run) { return run.wallSeconds; }

void BM_HeadlessBotRaceProcess(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<ProcessRun> runs;
        for (int i = 0; i < kRuns; ++i) {
            ScratchDir scratch;
            runs.push_back(Run({GameBinary(), "--headless", "--bot", "--seed", "1", "--prefs",
                                (scratch.path / "prefs.sqlite").string()}));
            const ProcessRun& run = runs.back();
            if (!run.started || run.exitCode != 0 || run.out.find("\"playerScore\"") == std::string::npos) {
                state.SkipWithError("the bot race did not finish with its result line");
                return;
            }
        }
        std::vector<double> walls;
        long peak = 0;
        std::vector<double> rss;
        for (const ProcessRun& run : runs) {
            walls.push_back(run.wallSeconds);
            rss.push_back(static_cast<double>(run.peakRssKb));
            peak = std::max(peak, run.peakRssKb);
        }
        const double wall = Median(walls);
        state.SetIterationTime(wall);
        state.counters["median_wall_ms"] = wall * 1000.0;
        state.counters["min_wall_ms"] = *std::min_element(walls.begin(), walls.end()) * 1000.0;
        state.counters["peak_rss_MB"] = static_cast<double>(peak) / 1024.0;
        std::printf("ProcessBench headless bot race, %d runs of %s: median %.3f s, peak RSS %.1f MB (median %.1f MB); "
                    "goals: peak RSS <= 30 MB, wall <= 0.5 x the build before\n",
                    kRuns, GameBinary().c_str(), wall, static_cast<double>(peak) / 1024.0, Median(rss) / 1024.0);
        PrintTimeline(MedianRun(runs, &Wall));
    }
}
BENCHMARK(BM_HeadlessBotRaceProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// --- The window's first frame ----------------------------------------------------------------------------------

/// (s) from the start to the line saying frame 1 was written; negative when it never came.
double FirstFrame(const ProcessRun& run) {
    for (const LogLine& line : run.log)
        if (line.text.find("Screenshot written") != std::string::npos) return line.at;
    return -1.0;
}

void BM_WindowFirstFrame(benchmark::State& state) {
    if (!testing_support::XvfbDisplay::Ensure()) {
        std::printf("ProcessBench first frame: skipped: no X display and no Xvfb\n");
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        std::vector<ProcessRun> runs;
        for (int i = 0; i < kRuns; ++i) {
            ScratchDir scratch;
            runs.push_back(Run({GameBinary(), "--screenshot", (scratch.path / "frame.png").string(), "--frames", "1",
                                "--prefs", (scratch.path / "prefs.sqlite").string()}));
            if (runs.back().exitCode != 0 || FirstFrame(runs.back()) < 0.0) {
                state.SkipWithError("the game wrote no first frame");
                return;
            }
        }
        std::vector<double> firsts;
        std::vector<double> walls;
        for (const ProcessRun& run : runs) {
            firsts.push_back(FirstFrame(run));
            walls.push_back(run.wallSeconds);
        }
        const double first = Median(firsts);
        state.SetIterationTime(first);
        state.counters["first_frame_ms"] = first * 1000.0;
        state.counters["process_ms"] = Median(walls) * 1000.0;
        std::printf("ProcessBench first frame under Xvfb, %d runs of %s: median %.0f ms to frame 1 written, "
                    "%.0f ms to exit; goal: first frame < 150 ms\n",
                    kRuns, GameBinary().c_str(), first * 1000.0, Median(walls) * 1000.0);
        PrintTimeline(MedianRun(runs, &FirstFrame));
    }
}
BENCHMARK(BM_WindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
