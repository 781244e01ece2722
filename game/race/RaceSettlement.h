#pragma once
// What a finished race earns against the career the save holds: the lifetime total, the best-score history,
// the coins and the stars. Plain arithmetic on plain values; reading the career and storing the result is
// RaceResultSave's job.

#include <array>
#include <cstdint>
#include <vector>

namespace game {

/// The scene's three score targets, one star each. They need not rise: the highest one reached decides.
struct RaceTargets {
    float targetScore1 = 0.0f;  ///< (points) one star
    float targetScore2 = 0.0f;  ///< (points) two stars
    float targetScore3 = 0.0f;  ///< (points) three stars
};

/// The run as the car's scoring component holds it when the race ends.
struct RaceRun {
    float bankedPoints = 0.0f;  ///< (points) the combos banked during the race
    float comboPoints = 0.0f;   ///< (points) the combo still running at the finish: it counts, and pays a tenth
    std::int32_t coins = 0;     ///< coins the banked combos earned
};

/// The career a finish adds to, as the save holds it before the race.
struct StoredCareer {
    std::int32_t totalPoints = 0;          ///< (points) every race ever finished, together
    std::vector<std::int32_t> bestScores;  ///< every race's score rounded up, in the order raced
    std::int32_t bestScore = 0;            ///< (points) the best race on any track: the leaderboard's
    std::int32_t trackBest = 0;            ///< (points) the best race on this track
};

/// One finish, settled: what the save stores, and what the results screen, the scoreboard and the bot show.
struct RaceResult {
    float score = 0.0f;          ///< (points) banked plus the running combo, unrounded
    float coinsEarned = 0.0f;    ///< coins plus a tenth of the running combo, fraction kept, as the results show
    std::int32_t coinsPaid = 0;  ///< coinsEarned toward zero: what the wallet gains
    RaceTargets targets;         ///< the targets the score was ranked against
    int stars = 0;               ///< 0 to 3: the highest target the score reached, checked from the top
    float starTarget = 0.0f;     ///< (points) the target that gave the stars, the time bonus shown; 0 with none

    std::int32_t totalPoints = 0;             ///< (points) the lifetime total with this race added
    std::vector<std::int32_t> bestScores;     ///< the history with this race's score, rounded up, at its end
    std::array<std::int32_t, 3> topScores{};  ///< (points) the history's three highest, highest first; 0 if fewer
    std::int32_t trackBest = 0;               ///< (points) this track's best with this race; never lowered

    /// (points) the best race on any track after this one: never below the stored best score.
    std::int32_t BestScore() const { return topScores[0]; }
};

/// Settles a run against the stored career and the scene's targets.
RaceResult SettleRace(const StoredCareer& career, const RaceRun& run, const RaceTargets& targets);

}  // namespace game
