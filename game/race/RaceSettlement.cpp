#include "game/race/RaceSettlement.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "game/race/PointRounding.h"

namespace game {
namespace {

// The lifetime total plus a race's points, rounded half to even as one sum, in whole numbers: a float holds
// whole numbers exactly only up to 2^24, so 123456789 + 1010 would come out as 123457800. A sum beyond the
// 32-bit range stays at its end.
std::int32_t AddToLifetime(std::int32_t total, float score) {
    if (std::isnan(score)) return total;
    const double whole = std::floor(static_cast<double>(score));
    const double fraction = static_cast<double>(score) - whole;  // exact: 0 <= fraction < 1
    constexpr double kFar = 1e12;                                 // beyond either end of the range: clamped below
    std::int64_t sum = std::int64_t{total} + static_cast<std::int64_t>(std::clamp(whole, -kFar, kFar));
    if (fraction > 0.5 || (fraction == 0.5 && sum % 2 != 0)) ++sum;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

// The history the finish stores: the old one plus this race. A stored best score the history does not hold
// (its history was unreadable and is being replaced) is kept in it, so no finish lowers the best score.
std::vector<std::int32_t> HistoryWith(std::vector<std::int32_t> history, std::int32_t storedBest, std::int32_t race) {
    const bool bestHeld = std::find(history.begin(), history.end(), storedBest) != history.end();
    if (storedBest > 0 && !bestHeld) history.push_back(storedBest);
    history.push_back(race);
    return history;
}

std::array<std::int32_t, 3> Highest(std::vector<std::int32_t> history) {
    std::sort(history.begin(), history.end(), std::greater<>());
    std::array<std::int32_t, 3> top{0, 0, 0};
    std::copy_n(history.begin(), std::min(history.size(), top.size()), top.begin());
    return top;
}

}  // namespace

RaceResult SettleRace(const StoredCareer& career, const RaceRun& run, const RaceTargets& targets) {
    RaceResult result;
    result.score = run.bankedPoints + run.comboPoints;
    result.coinsEarned = run.comboPoints / 10.0f + static_cast<float>(run.coins);
    result.coinsPaid = points::TruncateTowardZero(result.coinsEarned);
    result.targets = targets;
    if (result.score >= targets.targetScore3) {
        result.stars = 3;
        result.starTarget = targets.targetScore3;
    } else if (result.score >= targets.targetScore2) {
        result.stars = 2;
        result.starTarget = targets.targetScore2;
    } else if (result.score >= targets.targetScore1) {
        result.stars = 1;
        result.starTarget = targets.targetScore1;
    }

    const std::int32_t rounded = points::RoundUp(result.score);
    result.totalPoints = AddToLifetime(career.totalPoints, result.score);
    result.bestScores = HistoryWith(career.bestScores, career.bestScore, rounded);
    result.topScores = Highest(result.bestScores);
    result.trackBest = std::max(career.trackBest, rounded);
    return result;
}

}  // namespace game
