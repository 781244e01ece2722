// Bot races on a seeded save, killed (SIGKILL) at each write, sync and truncation of the save's files and at
// moments spread over the race. Whatever the moment, the save must pass SQLite's integrity check, hold either
// the whole finish of the race or none of it, and take the next race's finish as usual.

#include <algorithm>
#include <csignal>
#include <fstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "tests/apps/countersteer/support/GameProcess.h"
#include "tests/apps/countersteer/support/SaveState.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FinishState;
using testing_support::GameLaunch;
using testing_support::GameOutcome;
using testing_support::GameProcess;

/// Games run side by side, each on its own copy of the save.
constexpr std::size_t kSideBySide = 4;
/// (s) of game runs one test may spend; a slow build (the sanitizers) checks a spread of the moments instead of
/// every one.
constexpr double kBudget = 25.0;

struct Trial {
    std::string what;
    fs::path save;
    GameLaunch launch;
    std::optional<double> killAfter;  ///< (s) from the start, instead of an injected kill
};

class SaveCrashTest : public ::testing::Test {
protected:
    SaveCrashTest() {
        testing_support::MakeSeededSave(pristine);
        EXPECT_EQ(testing_support::ReadFinishState(pristine), testing_support::SeededCareer());
    }

    /// A fresh copy of the seeded save for trial `n`.
    fs::path Copy(std::size_t n) const {
        const fs::path save = dir / ("trial" + std::to_string(n)) / "prefs.sqlite";
        fs::create_directories(save.parent_path());
        fs::copy_file(pristine, save);
        return save;
    }

    static GameLaunch Counted(const fs::path& save, const std::string& mode, std::size_t at = 0) {
        GameLaunch launch = testing_support::BotRace(save);
        launch.injectFaults = true;
        launch.environment = {"CS_FAULT_PATH=" + save.string(), "CS_FAULT_MODE=" + mode,
                              "CS_FAULT_AT=" + std::to_string(at), "CS_FAULT_REPORT=" + save.string() + ".events"};
        return launch;
    }

    /// Runs the trials side by side; then checks what each left and races on each save once more.
    void RunAndCheck(const std::vector<Trial>& trials) {
        for (std::size_t first = 0; first < trials.size(); first += kSideBySide) {
            const std::size_t last = std::min(trials.size(), first + kSideBySide);
            std::vector<std::unique_ptr<GameProcess>> games;
            const auto start = std::chrono::steady_clock::now();
            for (std::size_t i = first; i < last; ++i)
                games.push_back(std::make_unique<GameProcess>(trials[i].launch, dir.Path()));
            for (std::size_t i = first; i < last; ++i) {
                if (!trials[i].killAfter) continue;
                std::this_thread::sleep_until(start + std::chrono::duration<double>(*trials[i].killAfter));
                games[i - first]->Kill();
            }
            std::vector<bool> whole;
            for (std::size_t i = first; i < last; ++i) {
                SCOPED_TRACE(trials[i].what);
                const GameOutcome outcome = games[i - first]->Wait();
                if (!trials[i].killAfter) {  // the injector kills at its event; a race that ends first is a miss
                    EXPECT_EQ(outcome.signal, SIGKILL) << "exited " << outcome.exitCode << ": " << outcome.err;
                }
                const FinishState left = testing_support::ReadFinishState(trials[i].save);
                whole.push_back(left == testing_support::AfterOneRace());
                EXPECT_TRUE(whole.back() || left == testing_support::SeededCareer()) << testing::PrintToString(left);
            }

            games.clear();
            for (std::size_t i = first; i < last; ++i)
                games.push_back(
                    std::make_unique<GameProcess>(testing_support::BotRace(trials[i].save), dir.Path()));
            for (std::size_t i = first; i < last; ++i) {
                SCOPED_TRACE(trials[i].what + ", then raced again");
                const GameOutcome next = games[i - first]->Wait();
                EXPECT_EQ(next.exitCode, 0) << next.err;
                EXPECT_EQ(testing_support::ReadFinishState(trials[i].save),
                          whole[i - first] ? testing_support::AfterTwoRaces() : testing_support::AfterOneRace());
                EXPECT_TRUE(testing_support::MovedAside(trials[i].save).empty());
            }
        }
    }

    testing_support::LogCapture log;
    testing_support::TempDir dir;
    fs::path pristine = dir / "pristine" / "prefs.sqlite";
};

TEST_F(SaveCrashTest, AKillAtAnyWriteOfTheSaveLeavesTheWholeFinishOrNone) {
    // A race that is not killed, counting the save's writes, syncs and truncations.
    const fs::path counted = Copy(0);
    const GameOutcome full = testing_support::RunGame(Counted(counted, "count"), dir.Path());
    ASSERT_EQ(full.exitCode, 0) << full.err;
    ASSERT_EQ(testing_support::ReadFinishState(counted), testing_support::AfterOneRace());
    std::vector<std::string> events;
    std::ifstream report(counted.string() + ".events");
    for (std::string line; std::getline(report, line);) events.push_back(line);
    ASSERT_GE(events.size(), 10u);

    // Every event when the build is quick enough; otherwise a spread that always holds the last commits and the
    // checkpoint at exit, where the finish is written.
    const std::size_t affordable = std::max<std::size_t>(
        12, static_cast<std::size_t>(kBudget * kSideBySide / (2.0 * std::max(full.took.count(), 0.05))));
    std::vector<std::size_t> moments;
    const std::size_t tail = std::min<std::size_t>(events.size(), 16);
    for (std::size_t k = events.size() - tail + 1; k <= events.size(); ++k) moments.push_back(k);
    const std::size_t spread = affordable > tail ? affordable - tail : 0;
    const std::size_t head = events.size() - tail;
    for (std::size_t i = 0; i < std::min(spread, head); ++i) moments.push_back(1 + i * head / std::min(spread, head));
    std::sort(moments.begin(), moments.end());
    moments.erase(std::unique(moments.begin(), moments.end()), moments.end());

    std::vector<Trial> trials;
    for (const std::size_t k : moments) {
        const fs::path save = Copy(trials.size() + 1);
        trials.push_back({"killed at event " + std::to_string(k) + " of " + std::to_string(events.size()) + " (" +
                              events[k - 1] + ")",
                          save, Counted(save, "kill", k), std::nullopt});
    }
    RunAndCheck(trials);
}

TEST_F(SaveCrashTest, AKillAtAnyMomentOfTheRaceLeavesTheWholeFinishOrNone) {
    const fs::path timed = Copy(0);
    const GameOutcome full = testing_support::RunGame(testing_support::BotRace(timed), dir.Path());
    ASSERT_EQ(full.exitCode, 0) << full.err;
    constexpr int kMoments = 8;
    std::vector<Trial> trials;
    for (int i = 0; i < kMoments; ++i) {
        const double at = full.took.count() * (i + 0.5) / kMoments;
        const fs::path save = Copy(trials.size() + 1);
        trials.push_back({"killed after " + std::to_string(at) + " s", save, testing_support::BotRace(save), at});
    }
    RunAndCheck(trials);
}

}  // namespace
