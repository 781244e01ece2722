/*
 * Checks how a finished race turns into stars, coins and updated records. SettleRace takes the
 * stored career, the run and the track's targets and returns everything in one RaceResult, so the
 * cases need no scene, save or frames. Each table leaves the inputs it does not study empty or
 * fixed, so a wrong result points to one rule.
 */
#include "game/race/RaceSettlement.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using game::RaceRun;
using game::RaceTargets;
using game::SettleRace;
using game::StoredCareer;

// Limits for one, two and three stars; 7000 passes the first two and earns two stars.
constexpr RaceTargets kRising{2500.0f, 5000.0f, 10000.0f};

// The third target is tried first and the first one reached decides. With falling targets of 500,
// 300 and 100, a score of 350 meets the 100 at once and earns three stars without reaching 500.
TEST(RaceSettlementTest, TheStarsComeFromTheHighestTargetReachedCheckedFromTheTop) {
    const struct {
        const char* what;
        RaceTargets targets;
        // NaN in one row: comparisons such as "at least" are false for NaN, so no target counts as
        // reached.
        float score;
        int stars;
        // The target that gave the stars, unrounded, or 0 when none was reached.
        float starTarget;
    } cases[] = {
        {"between the second and the top target: two", kRising, 7000.0f, 2, 5000.0f},
        {"exactly the first target counts", kRising, 2500.0f, 1, 2500.0f},
        {"a hair short of the first: none", kRising, 2499.9f, 0, 0.0f},
        {"exactly the top target", kRising, 10000.0f, 3, 10000.0f},
        {"falling targets: the top one is looked at first", {500.0f, 300.0f, 100.0f}, 350.0f, 3, 100.0f},
        {"falling targets, none reached", {500.0f, 300.0f, 100.0f}, 50.0f, 0, 0.0f},
        {"a fractional target is the bonus as it is", {2500.0f, 4999.5f, 10000.0f}, 5000.0f, 2, 4999.5f},
        {"no score at all reaches no target", kRising, std::numeric_limits<float>::quiet_NaN(), 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const game::RaceResult result = SettleRace({}, {.bankedPoints = c.score}, c.targets);
        EXPECT_EQ(result.stars, c.stars);
        EXPECT_EQ(result.starTarget, c.starTarget);
        EXPECT_EQ(result.targets.targetScore2, c.targets.targetScore2);
    }
}

// Score is banked points plus running combo, and the combo adds a tenth of itself to the coins
// already banked: 400 + 350 / 10 = 435. The payout drops the fraction, so 12 + 3.7 = 15.7 pays 15.
TEST(RaceSettlementTest, TheRunningComboCountsInFullAndPaysATenthInCoins) {
    const struct {
        const char* what;
        RaceRun run;
        float score;
        float coinsEarned;
        std::int32_t coinsPaid;
    } cases[] = {
        {"banked plus combo", {4000.0f, 350.0f, 400}, 4350.0f, 435.0f, 435},
        {"15.7 coins earned pay 15", {0.0f, 37.0f, 12}, 37.0f, 15.7f, 15},
        {"under one coin pays nothing", {0.0f, 9.0f, 0}, 9.0f, 0.9f, 0},
        {"no combo running: only the banked coins", {1200.0f, 0.0f, 120}, 1200.0f, 120.0f, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const game::RaceResult result = SettleRace({}, c.run, kRising);
        EXPECT_FLOAT_EQ(result.score, c.score);
        // Values like 15.7 have no exact float, so earned coins are compared with a tolerance;
        // paid coins are whole and must match exactly.
        EXPECT_FLOAT_EQ(result.coinsEarned, c.coinsEarned);
        EXPECT_EQ(result.coinsPaid, c.coinsPaid);
    }
}

TEST(RaceSettlementTest, TheLifetimeTotalRoundsTheWholeSumAndTheHistoryTheScoreUp) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const struct {
        const char* what;
        // Floats near 123456789 lie 8 apart, so a sum made in float would lose points. Near the
        // top, 2147483000 + 1030 would pass the 32-bit maximum and is held there instead.
        std::int32_t totalBefore;
        float score;
        std::int32_t totalAfter;
        std::int32_t historyEntry;
    } cases[] = {
        {"1234.2 adds 1234, and enters the history as 1235", 1000, 1234.2f, 2234, 1235},
        {"1002.5 goes to the even 1002", 1000, 2.5f, 1002, 3},
        {"1003.5 goes to the even 1004", 1000, 3.5f, 1004, 4},
        {"the sum's evenness decides, not the score's: 1003.5 from an odd total", 1001, 2.5f, 1004, 3},
        {"a total a float cannot hold adds exactly", 123456789, 1030.4f, 123457819, 1031},
        {"a total near the top stays at the top", 2147483000, 1030.4f, kMax, 1031},
        {"a scoreless race adds nothing and still enters the history", 1000, 0.0f, 1000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With no history and zero bests, the new entry is the sole record and the track's best as
        // well.
        const game::RaceResult result = SettleRace({c.totalBefore, {}, 0, 0}, {.bankedPoints = c.score}, kRising);
        EXPECT_EQ(result.totalPoints, c.totalAfter);
        EXPECT_EQ(result.bestScores, std::vector<std::int32_t>{c.historyEntry});
        EXPECT_EQ(result.trackBest, c.historyEntry);
    }
}

// The race goes at the end of the history, while ranking happens separately in topScores. A stored
// best that the history lacks is put in just before the race: {300} with a best of 800 and a score
// of 1030.4 becomes {300, 800, 1031}. A best of 0 adds nothing.
TEST(RaceSettlementTest, TheHistoryGainsTheRaceAtItsEndAndNeverLosesTheStoredBest) {
    using Scores = std::vector<std::int32_t>;
    using Top = std::array<std::int32_t, 3>;
    const struct {
        const char* what;
        StoredCareer career;  ///< total, history, best score, this track's best
        float score;
        Scores bestScores;
        // Highest first, with 0 in places no race has filled.
        Top topScores;
        // The higher of the stored track best and this race. It stays apart from the history: 9000
        // is kept here but does not join the list beside 4350.
        std::int32_t trackBest;
    } cases[] = {
        {"a first race fills one place", {}, 100.0f, {100}, {100, 0, 0}, 100},
        {"the race is listed last, the three highest ranked",
         {0, {3000, 5000}, 5000, 4000}, 4350.0f, {3000, 5000, 4350},
         {5000, 4350, 3000}, 4350},
        {"of many, only the three highest rank",
         {0, {100, 9000, 50, 8000}, 9000, 0}, 6000.0f, {100, 9000, 50, 8000, 6000},
         {9000, 8000, 6000}, 6000},
        {"a new best ranks first", {0, {700, 2000}, 2000, 0}, 2500.0f, {700, 2000, 2500},
         {2500, 2000, 700}, 2500},
        {"equal scores each take a place", {0, {500, 500}, 500, 0}, 500.0f, {500, 500, 500},
         {500, 500, 500}, 500},
        {"a lost history keeps the stored best ahead of the race", {0, {}, 5000, 0}, 1030.4f, {5000, 1031},
         {5000, 1031, 0}, 1031},
        {"a best the history lacks joins it before the race", {0, {300}, 800, 0}, 1030.4f,
         {300, 800, 1031}, {1031, 800, 300}, 1031},
        {"a best the history holds is not listed twice", {0, {5000, 300}, 5000, 0}, 1030.4f,
         {5000, 300, 1031}, {5000, 1031, 300}, 1031},
        {"this track's better best stays", {0, {}, 0, 9000}, 4350.0f, {4350}, {4350, 0, 0}, 9000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const game::RaceResult result = SettleRace(c.career, {.bankedPoints = c.score}, kRising);
        EXPECT_EQ(result.bestScores, c.bestScores);
        EXPECT_EQ(result.topScores, c.topScores);
        EXPECT_EQ(result.BestScore(), c.topScores[0]);
        EXPECT_EQ(result.trackBest, c.trackBest);
    }
}

}  // namespace
