#pragma once
// A save file as the process tests see it: made with known career values before a game runs on it, and read
// afterwards with a plain SQLite connection (which also replays a -wal left by a killed game, as the game's own
// next start would).

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

/// What a race's finish changes, plus the file's integrity.
struct FinishState {
    std::string integrity;  ///< "ok", or SQLite's complaint
    std::int32_t totalPoints = 0;
    std::int32_t currency = 0;
    std::int32_t bestScore = 0;
    std::vector<std::int32_t> bestScores;

    bool operator==(const FinishState&) const = default;
};
void PrintTo(const FinishState& state, std::ostream* os);

/// What the seed-1 bot race adds to a save, read from the recorded finish line (bot_seed1.txt beside the tests):
/// its points, its coins and its entry in the best-score history.
struct RaceFinish {
    std::int32_t points = 0;
    std::int32_t coins = 0;
    std::int32_t entry = 0;
};
const RaceFinish& SeedOneRace();
/// A fresh save after one seed-1 bot race.
FinishState AfterOneRaceOnAFreshSave();

/// The career the seeded save holds, and the same after one and two seed-1 bot races.
FinishState SeededCareer();
FinishState AfterOneRace();
FinishState AfterTwoRaces();

/// Writes the seeded save at `path` (closed cleanly: one file, no -wal), with some other keys around it.
void MakeSeededSave(const std::filesystem::path& path);

/// Reads the finish's keys and checks the whole file.
FinishState ReadFinishState(const std::filesystem::path& path);

/// Files beside the save that say it was moved aside as unreadable.
std::vector<std::filesystem::path> MovedAside(const std::filesystem::path& path);

}  // namespace testing_support
