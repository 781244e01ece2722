/*
 * Tests how colliders entering checkpoint triggers lead to a completed lap. BuildLap makes a lap
 * object that carries the manager, with the checkpoints as its children and the start/finish as
 * the last of them. The tests call OnTriggerEnter directly instead of simulating a collision, then
 * read whether the start/finish shows, whether the lap object is still active and how many finish
 * events were counted. The table test loads a fresh track before each lap, so no case inherits the
 * passed flags of another.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/race/Waypoint.h"
#include "game/race/WaypointManager.h"
#include "tests/game/race/support/RaceFixture.h"

namespace {

using game::Waypoint;
using testing_support::RaceFixture;

class WaypointManagerTest : public RaceFixture {
protected:
    // The handler ignores the eight values of the event and only counts it, so a lap that finished
    // twice would read 2.
    WaypointManagerTest() {
        connection = game::GameplayManager::OnRaceFinished.Connect(
            [this](float, float, float, float, float, float, float, float) { ++finishes; });
    }

    /// A lap of three checkpoints and the start/finish one, below one manager.
    void BuildLap() {
        IdleRace();
        lap = &Create("Lap");
        manager = &lap->AddComponent<game::WaypointManager>();
        for (const char* name : {"Checkpoint 1", "Checkpoint 2", "Checkpoint 3", "Start/finish"}) {
            engine::SceneObject& object = lap->CreateChild(name);
            object.AddComponent<engine::BoxCollider>().isTrigger = true;
            checkpoints.push_back(&object.AddComponent<Waypoint>());
        }
        manager->startFinishWaypoint = checkpoints.back();
        car = &Create("Car");
        car->SetTag("Player");
        carCollider = &car->AddComponent<engine::BoxCollider>();
        StepFrames(1);
    }
    bool FinishShown() const { return checkpoints.back()->Object().ActiveSelf(); }

    engine::SceneObject* lap = nullptr;
    game::WaypointManager* manager = nullptr;
    std::vector<Waypoint*> checkpoints;  // the last one is the start/finish
    engine::SceneObject* car = nullptr;
    engine::BoxCollider* carCollider = nullptr;
    int finishes = 0;
    // Declared after finishes, so it is destroyed before the counter its handler writes to.
    engine::Connection connection;
};

TEST_F(WaypointManagerTest, AnyOneCheckpointArmsTheHiddenFinishWhichThenCompletesTheLap) {
    struct Case {
        const char* what;
        std::vector<int> touched;  ///< checkpoint indices in order; 3 is the start/finish
        bool armed;                    ///< the start/finish shows afterwards
        int finishes;                  ///< laps completed
        std::vector<int> passedFlags;  ///< of the first three checkpoints
    } cases[] = {
        {.what = "the hidden start/finish cannot complete a lap on its own",
         .touched = {3, 3}, .armed = false, .finishes = 0, .passedFlags = {0, 0, 0}},
        {.what = "one checkpoint, out of order, arms it",
         .touched = {2}, .armed = true, .finishes = 0, .passedFlags = {0, 0, 1}},
        {.what = "then the start/finish completes the lap",
         .touched = {2, 3}, .armed = false, .finishes = 1, .passedFlags = {0, 0, 1}},
        {.what = "all checkpoints in order, then the line",
         .touched = {0, 1, 2, 3}, .armed = false, .finishes = 1, .passedFlags = {1, 1, 1}},
        {.what = "after the lap nothing fires again",
         .touched = {0, 3, 1, 3}, .armed = false, .finishes = 1, .passedFlags = {1, 0, 0}},
    };
    // Trace of the last case: 0 sets its flag and arms the finish, 3 completes the lap, then 1 and
    // 3 change nothing, which leaves one finish and the flags 1, 0, 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTrack();
        // BuildLap appends, so without this the indices 0 to 3 would still reach the checkpoints
        // of the replaced scene.
        checkpoints.clear();
        finishes = 0;
        BuildLap();
        ASSERT_FALSE(FinishShown());
        ASSERT_EQ(manager->Waypoints().size(), 4u);
        for (int index : c.touched) checkpoints[static_cast<std::size_t>(index)]->OnTriggerEnter(*carCollider);
        // The lap object is switched off when the lap completes, so the finish counts as armed
        // only if both are active.
        EXPECT_EQ(FinishShown() && lap->ActiveSelf(), c.armed);
        EXPECT_EQ(finishes, c.finishes);
        EXPECT_EQ(lap->ActiveSelf(), c.finishes == 0);
        const auto& flags = manager->WaypointIDs();
        EXPECT_EQ(std::vector<int>(flags.begin(), flags.begin() + 3), c.passedFlags);
    }
    EXPECT_TRUE(engine::Log::Contains("LapCompleted"));
}

TEST_F(WaypointManagerTest, OnlyTheEnteringCollidersOwnObjectNeedsThePlayerTag) {
    BuildLap();
    engine::SceneObject& body = car->CreateChild("Body");  // the tagged root's collider sits on a child
    auto& bodyCollider = body.AddComponent<engine::BoxCollider>();
    engine::SceneObject& traffic = Create("Traffic car");
    auto& trafficCollider = traffic.AddComponent<engine::BoxCollider>();
    engine::SceneObject& untaggedRoot = Create("Untagged root");
    engine::SceneObject& taggedChild = untaggedRoot.CreateChild("Tagged collider");
    taggedChild.SetTag("Player");
    auto& taggedChildCollider = taggedChild.AddComponent<engine::BoxCollider>();
    StepFrames(1);

    // Neither may arm the finish: the body's parent has the tag but the body does not, and the
    // traffic car has none at all.
    checkpoints[0]->OnTriggerEnter(bodyCollider);
    checkpoints[0]->OnTriggerEnter(trafficCollider);
    EXPECT_FALSE(FinishShown());
    // Here the tag sits on the collider's own object and the root has none, which is enough to arm
    // the finish.
    checkpoints[0]->OnTriggerEnter(taggedChildCollider);
    EXPECT_TRUE(FinishShown());
}

TEST_F(WaypointManagerTest, ACheckpointWithoutALapManagerDoesNothing) {
    IdleRace();
    engine::SceneObject& loose = Create("Loose checkpoint");
    auto& waypoint = loose.AddComponent<Waypoint>();
    engine::SceneObject& player = Create("Car");
    player.SetTag("Player");
    auto& collider = player.AddComponent<engine::BoxCollider>();
    StepFrames(1);
    // No object above this checkpoint holds a WaypointManager, so the call must return without
    // one, and no finish is counted.
    waypoint.OnTriggerEnter(collider);
    EXPECT_EQ(finishes, 0);
}

}  // namespace
