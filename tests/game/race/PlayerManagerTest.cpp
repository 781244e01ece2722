/*
 * Checks the live scoring rules of a race by putting a scripted car into a known state, triggering
 * one event and reading back what changed. Crash cases hand a built collision straight to the
 * car's scoring component, so no simulated impact is involved. Multiplier and achievement cases
 * set points, timers and speed directly and then run a frame, because those rules act per frame.
 * Zone cases call the trigger handlers and read the limit from the race controller. The crash and
 * achievement tables reload the track and clear the save for each row, since scene, clock and
 * unlocks would otherwise carry over.
 */
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/race/NoDriftZone.h"
#include "tests/game/race/support/RaceFixture.h"

namespace {

using engine::Vec3;
using testing_support::RaceFixture;

// A quarter second has an exact binary value, so frame times built from it add up without rounding
// and rows close to a time limit stay on their side of it.
constexpr float kQuarter = 0.25f;

class PlayerManagerTest : public RaceFixture {
protected:
    // Counts by object name in the active scene, so a sound left there by an earlier case would be
    // counted too; the crash table loads the track again for each row.
    int CrashEmitters() {
        int count = 0;
        for (const engine::SceneObject* object : runtime.ActiveScene().Objects())
            if (object->Name() == "Crashed SFX") ++count;
        return count;
    }
};

// The car drives along +Z with its up axis on world +Y unless a case rolls it.
struct CrashCase {
    const char* what;
    Vec3 velocity;      ///< (m/s) of the car relative to what it hit
    Vec3 normal;        ///< first contact's normal
    float combo;        ///< running combo when it happens
    bool wiped;         ///< the combo is lost
    bool sound = false;  ///< one crash sound plays
    bool fortune = false;  ///< achievement 9
    // Name of the hit object's layer, looked up with Layers::Index. The Road and Prop rows hit at
    // 20 m/s, four times the threshold, so the layer alone explains a kept combo.
    const char* layer = "Default";
    float rollDegrees = 0.0f;  ///< about the car's forward axis; -90 puts its up axis on world +X
    // Leaves the contact list empty: with no normal to measure the impact along, even 30 m/s must
    // change nothing.
    bool noContacts = false;
};

// What counts is the speed along the contact normal, scaled down the more that normal lines up
// with the car's up axis. For the half-upward normal at 20 m/s, the part along it is 20 x 0.707 =
// 14.1, the scale is 1 - 0.707 = 0.293, and their product is 4.1, below the threshold of 5. At 30
// m/s the same sum gives 6.2, a crash. Several rows sit in pairs around a limit: 5 and 4.99 m/s,
// 10 and 10.5 points, 500000 and 499999.
const CrashCase kCrashCases[] = {
    {.what = "a head-on hit at 10 m/s wipes the combo with one crash sound",
     .velocity = {0, 0, 10}, .normal = {0, 0, -1}, .combo = 500, .wiped = true, .sound = true},
    {.what = "an impact exactly at the threshold counts",
     .velocity = {0, 0, 5}, .normal = {0, 0, -1}, .combo = 500, .wiped = true, .sound = true},
    {.what = "an impact just below the threshold is ignored",
     .velocity = {0, 0, 4.99f}, .normal = {0, 0, -1}, .combo = 500, .wiped = false},
    {.what = "the road layer is ignored",
     .velocity = {0, 0, 20}, .normal = {0, 0, -1}, .combo = 500, .wiped = false, .layer = "Road"},
    {.what = "the prop layer is ignored",
     .velocity = {0, 0, 20}, .normal = {0, 0, -1}, .combo = 500, .wiped = false, .layer = "Prop"},
    {.what = "sliding along a wall counts only the 3 m/s into it",
     .velocity = {10, 0, 3}, .normal = {0, 0, -1}, .combo = 500, .wiped = false},
    {.what = "sliding with 6 m/s into the wall is a crash",
     .velocity = {10, 0, 6}, .normal = {0, 0, -1}, .combo = 500, .wiped = true, .sound = true},
    {.what = "a ground contact scales to nothing",
     .velocity = {0, -20, 0}, .normal = {0, 1, 0}, .combo = 500, .wiped = false},
    {.what = "a half-upward normal scales the velocity and counts its normal part (4.1 m/s)",
     .velocity = {0, 0, 20}, .normal = glm::normalize(Vec3(0, 1, -1)), .combo = 500, .wiped = false},
    {.what = "the same normal at 30 m/s counts 6.2 m/s",
     .velocity = {0, 0, 30}, .normal = glm::normalize(Vec3(0, 1, -1)), .combo = 500, .wiped = true, .sound = true},
    {.what = "on its side the car's up is world X: a hit from below is a crash",
     .velocity = {0, -20, 0}, .normal = {0, 1, 0}, .combo = 500, .wiped = true, .sound = true, .rollDegrees = -90},
    {.what = "on its side a contact along its up axis is not",
     .velocity = {-20, 0, 0}, .normal = {1, 0, 0}, .combo = 500, .wiped = false, .rollDegrees = -90},
    {.what = "10 points are wiped silently",
     .velocity = {0, 0, 10}, .normal = {0, 0, -1}, .combo = 10, .wiped = true, .sound = false},
    {.what = "10.5 points play the sound",
     .velocity = {0, 0, 10}, .normal = {0, 0, -1}, .combo = 10.5f, .wiped = true, .sound = true},
    {.what = "an empty combo is wiped silently",
     .velocity = {0, 0, 10}, .normal = {0, 0, -1}, .combo = 0, .wiped = true, .sound = false},
    {.what = "a crash holding a 500000 combo unlocks its achievement",
     .velocity = {0, 0, 10}, .normal = {0, 0, -1}, .combo = 500000, .wiped = true, .sound = true, .fortune = true},
    {.what = "499999 does not, though the combo counts ten times",
     .velocity = {0, 0, 10}, .normal = {0, 0, -1}, .combo = 499999, .wiped = true, .sound = true, .fortune = false},
    {.what = "500000 held, but the impact too small to be a crash",
     .velocity = {0, 0, 3}, .normal = {0, 0, -1}, .combo = 500000, .wiped = false, .fortune = false},
    {.what = "a report without contact points is ignored",
     .velocity = {0, 0, 30}, .normal = {0, 0, -1}, .combo = 500, .wiped = false, .noContacts = true},
};

// A hit must pass the layer, contact and impact checks before it wipes anything. The size of the
// combo then decides the sound and the achievement but not the wipe, so a combo of 0 still has its
// timer cleared.
TEST_F(PlayerManagerTest, CrashesWipeTheComboOnlyPastTheFilters) {
    for (const CrashCase& c : kCrashCases) {
        SCOPED_TRACE(c.what);
        // The fresh track drops the previous row's crash sound and the cleared save drops its
        // unlocks; otherwise the row after the 500000 crash would still find achievement 9
        // unlocked.
        LoadTrack();
        ClearSave();
        IdleRace();
        Car car = ScriptedCar();
        // Turning -90 degrees about +Z carries +Y onto +X, so a world-up normal is then square to
        // the car's up axis and is no longer scaled away.
        car.object->SetRotation(glm::angleAxis(glm::radians(c.rollDegrees), Vec3(0, 0, 1)));
        engine::SceneObject& wall = Create("Wall");
        wall.SetLayer(engine::Layers::Index(c.layer));
        auto& wallCollider = wall.AddComponent<engine::BoxCollider>();
        // This frame runs before the combo is set, so nothing done in it can touch the values
        // compared below.
        StepFrames(1, kQuarter);
        car.vehicle->canControl = false;  // keeps the frames from moving the combo
        car.scoring->currentDriftPoints = c.combo;
        // Has to differ from 0, so that the check below can tell a cleared timer from an untouched
        // one.
        car.scoring->driftingTime = 4.0f;

        engine::Collision hit;
        hit.otherCollider = &wallCollider;
        hit.relativeVelocity = c.velocity;
        if (!c.noContacts) hit.contacts.push_back({Vec3(0.0f), c.normal, -0.01f});
        // Declared before the connection and so destroyed after it, which keeps the listener's
        // reference valid for as long as the connection exists.
        std::vector<float> lost;
        engine::Connection wiped = game::PlayerManager::OnComboLost.Connect(
            [&](game::PlayerManager& player, float points) { lost.push_back(points); EXPECT_EQ(&player, car.scoring); });
        // No frame follows, so everything checked below is an immediate effect of the handler and
        // not of a later update.
        car.scoring->OnCollisionEnter(hit);

        // The race screen is told what a crash took, once; an empty combo takes nothing.
        EXPECT_EQ(lost, c.wiped && c.combo > 0.0f ? std::vector<float>{c.combo} : std::vector<float>{});
        // Exact comparison works because a kept combo is the very float assigned above and a wiped
        // one is plain zero.
        EXPECT_EQ(car.scoring->currentDriftPoints, c.wiped ? 0.0f : c.combo);
        EXPECT_EQ(car.scoring->driftingTime, c.wiped ? 0.0f : 4.0f);
        EXPECT_EQ(car.scoring->totalDriftPoints, 0.0f);  // a lost combo is never banked
        EXPECT_EQ(car.scoring->currentCoins, 0);
        EXPECT_EQ(CrashEmitters(), c.sound ? 1 : 0);
        EXPECT_EQ(Unlocked(9), c.fortune);
    }
}

// A crash clears the points but leaves the multiplier as it was; the next frame works it out again
// from the empty combo. Code that reads currentMP between the two still sees the old value.
TEST_F(PlayerManagerTest, MultiplierFallsBackOnTheFrameAfterACrash) {
    IdleRace();
    Car car = ScriptedCar();
    engine::SceneObject& wall = Create("Wall");
    auto& wallCollider = wall.AddComponent<engine::BoxCollider>();
    StepFrames(1, kQuarter);
    car.scoring->currentDriftPoints = 3500.0f;
    car.scoring->currentMP = 3;
    car.scoring->driftingTime = 4.5f;

    engine::Collision hit;
    hit.otherCollider = &wallCollider;
    // All 12 m/s lie along the normal, and the normal is square to the car's up axis, so nothing
    // is scaled away and the hit is well past the threshold.
    hit.relativeVelocity = {0, 0, 12};
    hit.contacts.push_back({Vec3(0.0f), {0, 0, -1}, 0.0f});
    car.scoring->OnCollisionEnter(hit);
    EXPECT_EQ(car.scoring->currentMP, 3);
    StepFrames(1, kQuarter);
    EXPECT_EQ(car.scoring->currentMP, 1);
    // The frame that lowers the multiplier must not bank the lost 3500 points either.
    EXPECT_EQ(car.scoring->totalDriftPoints, 0.0f);
}

// What the race screen says comes next is what the combo then climbs to, at the points it says.
TEST_F(PlayerManagerTest, EachNextMultiplierIsTheOneTheComboReachesAtItsPoints) {
    IdleRace();
    Car car = ScriptedCar();
    StepFrames(1, kQuarter);
    // Starts the record with the multiplier of a car that has scored nothing, which has to be 1
    // for After(1) to name its first step up.
    std::vector<std::int32_t> climbed{car.scoring->currentMP};
    // After takes a multiplier and gives the next one with the points it needs; a multiplier of 0
    // means there is none and ends the loop. Later rounds ask with the car's own currentMP, so the
    // announced steps are checked against what scoring really did.
    for (game::PlayerManager::NextMultiplier next = game::PlayerManager::After(1); next.multiplier != 0;
         next = game::PlayerManager::After(car.scoring->currentMP)) {
        SCOPED_TRACE(next.atPoints);
        // One point short must hold the multiplier back, and the stated figure itself must raise
        // it.
        car.scoring->currentDriftPoints = next.atPoints - 1.0f;
        car.scoring->driftingTime = 10.0f;  // full: the combo runs on without banking
        StepFrames(1);
        EXPECT_LT(car.scoring->currentMP, next.multiplier) << "not yet";
        car.scoring->currentDriftPoints = next.atPoints;
        car.scoring->driftingTime = 10.0f;
        StepFrames(1);
        // An ASSERT, because if the multiplier had not moved the loop would ask for the same step
        // again without end.
        ASSERT_EQ(car.scoring->currentMP, next.multiplier);
        climbed.push_back(car.scoring->currentMP);
    }
    // The steps are not even: 5 is followed by 10, so the next multiplier cannot be found by
    // adding one.
    EXPECT_EQ(climbed, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 10})) << "up to the top multiplier";
}

struct AchievementCase {
    const char* what;
    // The checked frame adds its own quarter second: 29.5 brings the clock to 29.75 s, inside a 30
    // s limit, and 30 brings it to 30.25 s, outside it.
    double secondsBefore;  ///< scaled seconds since the track loaded before the checked quarter-second frame
    float combo;             ///< running, not yet banked
    float total;             ///< banked this race
    // Compared as a whole set, so an extra unlock fails the row just as a missing one does.
    std::set<int> unlocked;  ///< catalogue indices unlocked on that frame
    float speed = 50.0f;     ///< (km/h)
    Vec3 angularVelocity{0.0f};  ///< (rad/s) of the car's body
    // With 490000 stored and 10000 banked the sum is exactly 500000, so index 3 would unlock here
    // if earlier races counted.
    std::int32_t lifetime = 0;  ///< "TotalPoints" stored by earlier finishes
};

// Index 6 takes 10000 points within 30 s, 7 takes 50000 within 60 s and 8 takes 150000 within 90
// s, met by the running combo or by the banked total. Index 3 takes 500000 banked at any time. At
// 59.5 s, 150000 points therefore give 7 and 8 but not 6, whose time is over. Index 5 takes a turn
// about the vertical axis of 2 rad/s or more, either way, below 30 km/h.
const AchievementCase kAchievementCases[] = {
    {.what = "10000 in the combo early", .secondsBefore = 0, .combo = 10000, .total = 0, .unlocked = {6}},
    {.what = "10000 banked early", .secondsBefore = 0, .combo = 0, .total = 10000, .unlocked = {6}},
    {.what = "9999 is not enough", .secondsBefore = 0, .combo = 9999, .total = 0, .unlocked = {}},
    {.what = "10000 just before 30 s", .secondsBefore = 29.5, .combo = 10000, .total = 0, .unlocked = {6}},
    {.what = "10000 after 30 s", .secondsBefore = 30, .combo = 10000, .total = 0, .unlocked = {}},
    {.what = "50000 just before 60 s", .secondsBefore = 59.5, .combo = 50000, .total = 0, .unlocked = {7}},
    {.what = "150000 before 60 s counts for both", .secondsBefore = 59.5, .combo = 0, .total = 150000,
     .unlocked = {7, 8}},
    {.what = "150000 just before 90 s", .secondsBefore = 89.5, .combo = 150000, .total = 0, .unlocked = {8}},
    {.what = "149999 is not enough", .secondsBefore = 89.5, .combo = 149999, .total = 0, .unlocked = {}},
    {.what = "150000 after 90 s", .secondsBefore = 90, .combo = 0, .total = 150000, .unlocked = {}},
    {.what = "500000 banked at any time", .secondsBefore = 200, .combo = 0, .total = 500000, .unlocked = {3}},
    {.what = "499999 banked is not enough", .secondsBefore = 200, .combo = 0, .total = 499999, .unlocked = {}},
    {.what = "earlier races' points do not count",
     .secondsBefore = 200, .combo = 0, .total = 10000, .unlocked = {}, .lifetime = 490000},
    {.what = "500000 banked early takes the time ones too",
     .secondsBefore = 0, .combo = 0, .total = 500000, .unlocked = {3, 6, 7, 8}},
    {.what = "500000 in the combo is not a banked total",
     .secondsBefore = 200, .combo = 500000, .total = 0, .unlocked = {}},
    {.what = "a spin to the right on the spot", .secondsBefore = 200, .combo = 0, .total = 0, .unlocked = {5},
     .speed = 29.5f, .angularVelocity = {0, 2, 0}},
    {.what = "a spin to the left", .secondsBefore = 200, .combo = 0, .total = 0, .unlocked = {5},
     .speed = 5.0f, .angularVelocity = {0, -2.5f, 0}},
    {.what = "too fast for a spin", .secondsBefore = 200, .combo = 0, .total = 0, .unlocked = {},
     .speed = 30.0f, .angularVelocity = {0, 3, 0}},
    {.what = "turning too slowly", .secondsBefore = 200, .combo = 0, .total = 0, .unlocked = {},
     .speed = 5.0f, .angularVelocity = {0, 1.99f, 0}},
    {.what = "a roll is not a spin", .secondsBefore = 200, .combo = 0, .total = 0, .unlocked = {},
     .speed = 5.0f, .angularVelocity = {3, 0, 0}},
};

TEST_F(PlayerManagerTest, AchievementsUnlockWhileTheirConditionsHold) {
    for (const AchievementCase& c : kAchievementCases) {
        SCOPED_TRACE(c.what);
        LoadTrack();  // the time conditions count from the track's load
        ClearSave();
        IdleRace();
        Car car = ScriptedCar();
        auto& body = car.object->AddComponent<engine::RigidBody>();
        // Keeps the body from falling during the wait, which lasts up to 200 s.
        body.useGravity = false;
        car.vehicle->canControl = false;  // frozen until the checked frame
        StepFrames(1, kQuarter);
        // The wait is worked out from the clock, since the frame above has already used some of
        // the time. With 0.25 s gone, a row asking for 29.5 gets one long step of 29.25 s; a row
        // asking for 0 gets none.
        const double sinceLoad = engine::Time::SecondsSinceSceneLoad();
        if (c.secondsBefore > sinceLoad) runtime.Step(static_cast<float>(c.secondsBefore - sinceLoad));

        car.vehicle->canControl = true;
        car.vehicle->speedKmh = c.speed;
        body.SetAngularVelocity(c.angularVelocity);
        // Longer than the quarter-second frame. If the combo were banked in it, the row with
        // 500000 in the combo would wrongly meet the banked total of index 3.
        car.scoring->driftingTime = 4.5f;  // the combo stays unbanked through the checked frame
        car.scoring->currentDriftPoints = c.combo;
        car.scoring->totalDriftPoints = c.total;
        // Has to come after ClearSave, or the stored total would be gone before the checked frame.
        if (c.lifetime > 0) engine::PreferenceStore::SetInt("TotalPoints", c.lifetime);
        runtime.Step(kQuarter);

        std::set<int> unlocked;
        for (int i = 0; i < 10; ++i)
            if (Unlocked(i)) unlocked.insert(i);
        EXPECT_EQ(unlocked, c.unlocked);
    }
}

class SpeedLimitZoneTest : public RaceFixture {
protected:
    // Builds a trigger box, with a zone on it when the limit is 0 or more. The negative default
    // stands for a plain trigger, so a limit of 0 would still make a zone.
    engine::Collider& Volume(const std::string& name, float zoneLimit = -1.0f) {
        engine::SceneObject& object = Create(name);
        auto& collider = object.AddComponent<engine::BoxCollider>();
        collider.isTrigger = true;
        if (zoneLimit >= 0.0f) object.AddComponent<game::NoDriftZone>().speedLimit = zoneLimit;
        return collider;
    }
};

// Entering a zone replaces the limit outright and any exit puts back the default; overlapping
// zones are neither counted nor remembered.
TEST_F(SpeedLimitZoneTest, EnteringAZoneTakesItsLimitAndLeavingAnyVolumeRestoresTheDefault) {
    auto& race = IdleRace();
    race.speedLimit = 40.0f;  // the scene's default, taken on creation
    Car car = ScriptedCar();
    car.vehicle->canControl = false;  // the rules act before the start too
    engine::Collider& zoneA = Volume("Zone A", 50.0f);
    engine::Collider& zoneB = Volume("Zone B", 80.0f);
    engine::Collider& sameAsDefault = Volume("Zone at 40", 40.0f);
    engine::Collider& checkpoint = Volume("Checkpoint");
    // Zone on the parent, collider on the child: a lookup that climbed the hierarchy would set
    // 120, while the step below expects 40.
    engine::SceneObject& zoneParent = Create("Zone parent");
    zoneParent.AddComponent<game::NoDriftZone>().speedLimit = 120.0f;
    engine::SceneObject& zoneChild = zoneParent.CreateChild("Its collider");
    auto& childCollider = zoneChild.AddComponent<engine::BoxCollider>();
    childCollider.isTrigger = true;
    StepFrames(1, kQuarter);
    // The exits below fall back to this value, so the test stops here if it was not picked up.
    ASSERT_FLOAT_EQ(race.defSpeedLimit, 40.0f);

    game::PlayerManager& p = *car.scoring;
    // The steps share one car and run in order, each starting from the limit the one before left;
    // limit is the value expected afterwards.
    struct Step {
        const char* what;
        bool enter;
        engine::Collider* volume;
        float limit;
    } steps[] = {
        {"enter zone A", true, &zoneA, 50},
        {"enter overlapping zone B", true, &zoneB, 80},
        {"leave B while still in A: the default, not A's limit", false, &zoneB, 40},
        {"enter A again with two colliders", true, &zoneA, 50},
        {"", true, &zoneA, 50},
        {"the first collider to leave restores the default", false, &zoneA, 40},
        {"enter B", true, &zoneB, 80},
        {"touching a plain volume changes nothing", true, &checkpoint, 80},
        {"leaving it restores the default inside B", false, &checkpoint, 40},
        {"a zone on the collider's parent has no effect", true, &childCollider, 40},
        {"a zone at the default limit", true, &sameAsDefault, 40},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.enter)
            p.OnTriggerEnter(*step.volume);
        else
            p.OnTriggerExit(*step.volume);
        EXPECT_FLOAT_EQ(race.speedLimit, step.limit);
        // Zones may change the current limit alone; a changed default would make later exits
        // restore the wrong value.
        EXPECT_FLOAT_EQ(race.defSpeedLimit, 40.0f);
    }
}

// IdleRace is not called, so Instance() is null and both handlers must cope without a race to
// change.
TEST_F(SpeedLimitZoneTest, WithoutARaceControllerTheRulesDoNothing) {
    Car car = ScriptedCar();
    engine::Collider& zone = Volume("Zone", 80.0f);
    StepFrames(1, kQuarter);
    car.scoring->OnTriggerEnter(zone);
    car.scoring->OnTriggerExit(zone);
    EXPECT_EQ(game::GameplayManager::Instance(), nullptr);
}

}  // namespace
