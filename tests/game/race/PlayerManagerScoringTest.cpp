/*
 * Checks how drifting turns into points, coins and a multiplier, by stepping a scripted car
 * through frames with known lengths. The main test runs a table: each row puts a combo state into
 * the scoring component, feeds it speeds and drift flags, then compares the state, the score
 * events and the speed with the row's end values. The other tests cover a car without a race, a
 * speed limit that changes mid-drift, and a settings asset that is missing or refused. Scoring
 * state is written only after one creation frame has been stepped.
 */
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "tests/game/race/support/RaceFixture.h"

namespace {

using testing_support::RaceFixture;

// Test asset: 100 points per second at multiplier 1, a 3 s drift timer, so a full timer holds 4.5 s.
// Frames are a quarter second, which keeps every sum exact in floats.
constexpr float kQuarter = 0.25f;

// One stretch of input: the speed and drift flag are set once and held for repeat frames of dt
// seconds. {60.0f, true, 24} is therefore 24 quarter-second frames, or 6 s of drifting.
struct Frame {
    float speed;
    bool drifting;
    int repeat = 1;
    float dt = kQuarter;
};

// Used both for the state written before the frames and for the state expected after them, so a
// row must list in its end values even the fields that should not change.
struct Combo {
    float driftingTime;
    float currentDriftPoints;
    float totalDriftPoints;
    int currentCoins;
    int currentMP;
};

// Rows use designated initializers, which must follow the declaration order, so moving a field
// here means reordering the rows too. The defaults describe a row with no bank, full control and
// normal time.
struct ScoringCase {
    const char* what;
    Combo start;
    std::vector<Frame> frames;
    Combo end;
    int banks = 0;         ///< score events raised
    // Stays 0 when no event is raised, which cannot be mistaken for a multiplier, as those start
    // at 1.
    int mpSeenByEvent = 0;  ///< multiplier the last event's handler read
    // The marker is negative because 0 is a real expectation: the row without control expects the
    // speed to remain 0.
    float speedAfter = -1.0f;  ///< -1: the last frame's speed
    bool control = true;
    bool canScore = true;
    float timeScale = 1.0f;
};

// Worked example, the 24-frame drift: the timer gains 0.25 s a frame and reaches 3 s on frame 12,
// which already earns. Frames 12 to 24 are 13 frames of 25 points, giving 325, while the timer
// stops at 4.5 s from frame 18. Coins are a tenth of the banked points, with halves going to the
// even number: 2.5 gives 2, 3.5 gives 4. The band jump needs one long frame: 5.125 s at multiplier
// 2 adds 1025 points, taking 2990 to 4015.
const ScoringCase kScoringCases[] = {
    {.what = "speed equal to the limit is a scoring drift",
     .start = {3.0f, 0, 0, 0, 1}, .frames = {{35.0f, true}},
     .end = {3.25f, 25, 0, 0, 1}},
    {.what = "dropping below the limit for one frame just past the timer banks at once",
     .start = {3.125f, 200, 0, 0, 1}, .frames = {{34.5f, true}},
     .end = {2.875f, 0, 200, 20, 1}, .banks = 1, .mpSeenByEvent = 1},
    {.what = "a drift shorter than the timer earns nothing and runs back to 0",
     .start = {0, 0, 0, 0, 1}, .frames = {{60.0f, true, 11}, {60.0f, false, 12}},
     .end = {0, 0, 0, 0, 1}},
    {.what = "a held drift earns from the frame that reaches the timer and stops the timer at +1.5 s",
     .start = {0, 0, 0, 0, 1}, .frames = {{60.0f, true, 24}},
     .end = {4.5f, 325, 0, 0, 1}},
    {.what = "the full timer keeps the combo for the 1.5 s grace",
     .start = {0, 0, 0, 0, 1}, .frames = {{60.0f, true, 24}, {60.0f, false, 6}},
     .end = {3.0f, 325, 0, 0, 1}},
    {.what = "and banks it on the frame the timer drops below 3 s (32.5 coins round to 32)",
     .start = {0, 0, 0, 0, 1}, .frames = {{60.0f, true, 24}, {60.0f, false, 7}},
     .end = {2.75f, 0, 325, 32, 1}, .banks = 1, .mpSeenByEvent = 1},
    {.what = "drifting again within the grace continues the same combo",
     .start = {0, 0, 0, 0, 1}, .frames = {{60.0f, true, 24}, {60.0f, false, 4}, {60.0f, true}},
     .end = {3.75f, 350, 0, 0, 1}},
    {.what = "25 banked points give 2 coins", .start = {3.0f, 25, 0, 0, 1}, .frames = {{0, false}},
     .end = {2.75f, 0, 25, 2, 1}, .banks = 1, .mpSeenByEvent = 1},
    {.what = "35 banked points give 4 coins", .start = {3.0f, 35, 0, 0, 1}, .frames = {{0, false}},
     .end = {2.75f, 0, 35, 4, 1}, .banks = 1, .mpSeenByEvent = 1},
    {.what = "26 banked points give 3 coins", .start = {3.0f, 26, 100, 7, 1}, .frames = {{0, false}},
     .end = {2.75f, 0, 126, 10, 1}, .banks = 1, .mpSeenByEvent = 1},
    {.what = "reaching 1000 sets 2; the frame's points still use the old multiplier",
     .start = {4.5f, 990, 0, 0, 1}, .frames = {{60.0f, true}}, .end = {4.5f, 1015, 0, 0, 2}},
    {.what = "band 2 keeps 2", .start = {4.5f, 1990, 0, 0, 2}, .frames = {{60.0f, true}},
     .end = {4.5f, 2040, 0, 0, 2}},
    {.what = "reaching 3000 sets 3", .start = {4.5f, 2990, 0, 0, 2}, .frames = {{60.0f, true}},
     .end = {4.5f, 3040, 0, 0, 3}},
    {.what = "reaching 5000 sets 4", .start = {4.5f, 4990, 0, 0, 3}, .frames = {{60.0f, true}},
     .end = {4.5f, 5065, 0, 0, 4}},
    {.what = "reaching 10000 sets 5", .start = {4.5f, 9990, 0, 0, 4}, .frames = {{60.0f, true}},
     .end = {4.5f, 10090, 0, 0, 5}},
    {.what = "reaching 20000 sets 10", .start = {4.5f, 19990, 0, 0, 5}, .frames = {{60.0f, true}},
     .end = {4.5f, 20115, 0, 0, 10}},
    {.what = "beyond 20999 it stays 10", .start = {4.5f, 20990, 0, 0, 10}, .frames = {{60.0f, true}},
     .end = {4.5f, 21240, 0, 0, 10}},
    {.what = "jumping from 2990 over band 3 to 4015 keeps the lower multiplier",
     .start = {4.5f, 2990, 0, 0, 2}, .frames = {{60.0f, true, 1, 5.125f}}, .end = {4.5f, 4015, 0, 0, 2}},
    {.what = "after the jump the next listed band is 5",
     .start = {4.5f, 4015, 0, 0, 2}, .frames = {{60.0f, true, 10, 0.5f}}, .end = {4.5f, 5015, 0, 0, 4}},
    {.what = "a bank puts the multiplier back to 1; the event still reads the old one",
     .start = {3.0f, 1500, 0, 0, 2}, .frames = {{0, false}},
     .end = {2.75f, 0, 1500, 150, 1}, .banks = 1, .mpSeenByEvent = 2},
    {.what = "without player control nothing changes, not even the speed",
     .start = {3.25f, 400, 100, 10, 1}, .frames = {{80.0f, true, 8}},
     .end = {3.25f, 400, 100, 10, 1}, .speedAfter = 0.0f, .control = false},
    {.what = "a time scale of 0 holds the timer and the points",
     .start = {3.25f, 400, 100, 10, 1}, .frames = {{80.0f, true, 8}, {80.0f, false, 8}},
     .end = {3.25f, 400, 100, 10, 1}, .timeScale = 0.0f},
    {.what = "with scoring cleared a drift only lets the timer run down",
     .start = {3.25f, 400, 0, 0, 1}, .frames = {{80.0f, true, 2}},
     .end = {2.75f, 0, 400, 40, 1}, .banks = 1, .mpSeenByEvent = 1, .canScore = false},
};

class PlayerManagerScoringTest : public RaceFixture {};

TEST_F(PlayerManagerScoringTest, DriftCombosFollowTheTimerMultiplierAndBanking) {
    for (const ScoringCase& c : kScoringCases) {
        SCOPED_TRACE(c.what);
        // An earlier row may have left the scale at 0, and the creation frame should run at normal
        // time.
        engine::Time::SetScale(1.0f);
        auto& race = IdleRace();
        Car car = ScriptedCar();
        StepFrames(1, kQuarter);  // creation; nothing is driven yet
        game::PlayerManager& p = *car.scoring;
        p.driftingTime = c.start.driftingTime;
        p.currentDriftPoints = c.start.currentDriftPoints;
        p.totalDriftPoints = c.start.totalDriftPoints;
        p.currentCoins = c.start.currentCoins;
        p.currentMP = c.start.currentMP;
        // Starting from 0 makes the row without control meaningful: if the speed were still read,
        // it would end at 80.
        p.speed = 0.0f;
        p.canScore = c.canScore;
        car.vehicle->canControl = c.control;

        int banks = 0;
        int mpSeen = 0;
        // The event belongs to the class, not to one car, so the handler checks that the sender is
        // this row's car.
        engine::Connection banked = game::PlayerManager::OnScoreAchieved.Connect([&](game::PlayerManager& who) {
            EXPECT_EQ(&who, &p);
            EXPECT_EQ(who.currentDriftPoints, 0.0f);  // already banked
            ++banks;
            // Read inside the handler because the reset to 1 comes after the event: the 1500-point
            // row sees 2 here but ends at 1.
            mpSeen = who.currentMP;
        });

        // Set only now, so that the creation frame above is not affected by the row's scale.
        engine::Time::SetScale(c.timeScale);
        for (const Frame& frame : c.frames) {
            car.vehicle->speedKmh = frame.speed;
            car.vehicle->drifting = frame.drifting;
            StepFrames(frame.repeat, frame.dt);
        }
        EXPECT_FLOAT_EQ(p.driftingTime, c.end.driftingTime);
        EXPECT_FLOAT_EQ(p.currentDriftPoints, c.end.currentDriftPoints);
        EXPECT_FLOAT_EQ(p.totalDriftPoints, c.end.totalDriftPoints);
        EXPECT_EQ(p.currentCoins, c.end.currentCoins);
        EXPECT_EQ(p.currentMP, c.end.currentMP);
        EXPECT_EQ(banks, c.banks);
        EXPECT_EQ(mpSeen, c.mpSeenByEvent);
        EXPECT_FLOAT_EQ(p.speed, c.speedAfter >= 0.0f ? c.speedAfter : c.frames.back().speed);
        // The rows at 35 and 34.5 sit on either side of this limit and lose their meaning if the
        // race's default changes.
        EXPECT_FLOAT_EQ(race.speedLimit, 35.0f);

        // Each row builds its own race and car, so both must go before the next one. The
        // references p and race are dead after this.
        engine::DestroyNow(*car.object);
        engine::DestroyNow(race.Object());
    }
}

TEST_F(PlayerManagerScoringTest, WithoutARaceControllerTheCarStandsStillAsInTheGarage) {
    Car car = ScriptedCar();
    StepFrames(1, kQuarter);
    car.scoring->currentDriftPoints = 500.0f;
    car.vehicle->speedKmh = 90.0f;
    car.vehicle->drifting = true;
    // 5 s of drifting, more than enough to fill the 3 s timer if a race were present.
    StepFrames(20, kQuarter);
    EXPECT_EQ(car.scoring->currentDriftPoints, 500.0f);
    EXPECT_EQ(car.scoring->driftingTime, 0.0f);
    EXPECT_EQ(car.scoring->totalDriftPoints, 0.0f);
    EXPECT_EQ(car.scoring->speed, 0.0f);
}

TEST_F(PlayerManagerScoringTest, TheLimitIsReadFromTheRaceEachFrame) {
    auto& race = IdleRace();
    Car car = ScriptedCar();
    StepFrames(1, kQuarter);
    car.scoring->driftingTime = 4.5f;
    car.vehicle->speedKmh = 60.0f;
    car.vehicle->drifting = true;
    race.speedLimit = 70.0f;  // a zone demands more than the car does
    StepFrames(1, kQuarter);
    // 60 is below the limit of 70, so the timer loses one frame; it is still above 3 s, so nothing
    // is banked.
    EXPECT_FLOAT_EQ(car.scoring->driftingTime, 4.25f);
    race.speedLimit = 60.0f;
    StepFrames(1, kQuarter);
    EXPECT_FLOAT_EQ(car.scoring->driftingTime, 4.5f);
    // One frame's worth: only the second frame, with the speed equal to the limit, earns.
    EXPECT_FLOAT_EQ(car.scoring->currentDriftPoints, 25.0f);
}

// A broken install must still race as usual: a scoring asset that is gone or that the loader refuses leaves the
// race on the class defaults, which are the shipped tuning (SettingsDefaults).
TEST_F(PlayerManagerScoringTest, WithoutAUsableScoringAssetDriftsScoreOnItsClassDefaults) {
    struct Case {
        const char* what;
        // Damages the asset on disk. The second entry writes the file anew, so it does not depend
        // on the first having removed it.
        std::function<void()> spoil;
        const char* warning;  ///< one line of the log
    };
    const Case cases[] = {
        {"no asset", [&] { std::filesystem::remove(resources / "Settings.json"); },
         "The scoring asset Settings is missing; drifts score with its defaults"},
        {"an asset with a drift time of 0", [&] { Write("Settings", R"({"type": "Settings", "driftTime": 0})"); },
         "Resource Settings is malformed: driftTime must be above 0 s, got 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        // Must follow the damage, so that settings loaded earlier are not used in place of the
        // changed file.
        engine::Resources::UnloadAll();
        // Without this, a warning logged by the previous case could satisfy the check below.
        engine::Log::ClearMemory();
        auto& race = IdleRace();
        Car car = ScriptedCar();
        StepFrames(1, kQuarter);
        car.vehicle->speedKmh = 60.0f;
        car.vehicle->drifting = true;
        // Frame 2 is the first to earn, at 500 points per multiplier step. The total runs 500,
        // 1000, then 2000, 3000 at multiplier 2, then 4500, 6000, 7500 at 3. The step from 4500 to
        // 6000 jumps over the band at 5000, so the multiplier stays 3 for the last frame.
        StepFrames(8, kQuarter);  // 2 s: the default 0.5 s timer is full after 2 frames
        EXPECT_FLOAT_EQ(car.scoring->driftingTime, 2.0f);                      // held at driftTime + 1.5 s
        // The shipped 2000 points per second for seven frames, counting twice from 1000 points, three times from 3000.
        EXPECT_FLOAT_EQ(car.scoring->currentDriftPoints, (2 * 1 + 2 * 2 + 3 * 3) * kQuarter * 2000);
        EXPECT_TRUE(engine::Log::Contains(c.warning)) << testing::PrintToString(engine::Log::Messages());
        engine::DestroyNow(*car.object);
        engine::DestroyNow(race.Object());
    }
}

}  // namespace
