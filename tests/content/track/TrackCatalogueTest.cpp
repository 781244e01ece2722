// Every track the game lists: its data loads and its course volumes are laid out soundly, the autopilot completes
// a lap of it, and the rain track has its wet road, its covers and traffic that repeats itself for a seed.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content/SceneCatalog.h"
#include "content/bot/QuickRace.h"
#include "content/track/TrackData.h"
#include "content/track/TrackGeometry.h"
#include "content/track/TrackInfo.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoading.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/effects/RainCameraTrigger.h"
#include "game/race/GameplayManager.h"
#include "kits/rain/RainCameraController.h"
#include "kits/traffic/TrafficCar.h"
#include "kits/vehicle/VehicleController.h"
#include "tests/support/CatalogueScenes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"

namespace {

// Passed to BotRace as its track number, the same kind of value as a catalogue entry's build
// index.
constexpr int kRainTrack = 4;

/// One headless game racing the autopilot on a track, with its own runtime, save and physics.
class BotRace {
public:
    // The seed goes into the runtime as it is constructed, before anything can draw from it. The
    // scope then makes this runtime the current one while the save, the resource root and the
    // physics world are set up; the race begins last, once they all exist.
    BotRace(int track, std::uint64_t seed) : runtime(engine::RuntimeOptions{.randomSeed = seed}), race(content::QuickRace::Driver::Autopilot, track) {
        const engine::Runtime::Scope mine(runtime);
        prefs = std::make_unique<testing_support::MemoryPrefs>();
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        physics = std::make_unique<engine::PhysicsWorld>(runtime);
        race.Begin(runtime);
    }
    // Physics is released here by hand because the members are destroyed only after this body,
    // when the scope has ended. The explicit reset lets the physics world go while its own runtime
    // is still current.
    ~BotRace() {
        const engine::Runtime::Scope mine(runtime);
        physics.reset();
    }
    // One frame of fixed length, so 60 calls are one second of game time however fast the machine
    // is. The race looks at the frame only after the runtime has stepped it.
    void Step() {
        const engine::Runtime::Scope mine(runtime);
        runtime.Step(1.0f / 60.0f);
        race.AfterFrame(runtime);
    }
    /// Runs until the finish or `seconds` of game time.
    void Run(double seconds) {
        while (!race.Finished() && Seconds() < seconds) Step();
    }
    // The clock is read through a static call, so the runtime has to be made current first; Run
    // calls this with no scope of its own.
    double Seconds() {
        const engine::Runtime::Scope mine(runtime);
        return engine::Time::Seconds();
    }
    // Lends `look` the active scene and the physics world while this runtime is current. The
    // result comes back by value. A fatal assertion inside `look` leaves only that lambda, and the
    // test carries on after the call.
    template <class Look>
    auto Inspect(Look&& look) {
        const engine::Runtime::Scope mine(runtime);
        return look(runtime.ActiveScene(), *physics);
    }

    // Declared first, so it is built before the members that refer to it and destroyed after them.
    engine::Runtime runtime;
    std::unique_ptr<testing_support::MemoryPrefs> prefs;
    std::unique_ptr<engine::PhysicsWorld> physics;
    content::QuickRace race;
};

class TrackCatalogueTest : public ::testing::Test {
protected:
    testing_support::CatalogueScenes scenes;
    testing_support::LogCapture log;
};

TEST_F(TrackCatalogueTest, EveryTrackLoadsAndNoTwoOfItsCourseVolumesOverlap) {
    engine::Runtime runtime;
    engine::Resources::SetRoot(CS_TEST_RESOURCES);
    ASSERT_GE(content::Tracks().size(), 3u);
    for (const content::TrackEntry& entry : content::Tracks()) {
        SCOPED_TRACE(std::string(entry.name));
        EXPECT_TRUE(engine::SceneRegistry::Has(entry.buildIndex));
        EXPECT_EQ(engine::SceneRegistry::Name(entry.buildIndex), entry.name);
        const auto json = engine::Resources::ReadJson(std::string(entry.asset));
        ASSERT_TRUE(json);
        const auto data = content::TrackData::FromJson(*json);
        EXPECT_EQ(data->displayName, entry.name);
        const content::TrackGeometry geometry(*data);

        // Leaving any volume puts the default speed limit back, so a zone may not hold a checkpoint or a cover.
        struct Span {
            std::string what;
            float from, to;  // (m) from the start line
        };
        // The stretches of the lap that must stay apart, in metres along it. The start line counts
        // as a band two metres wide around zero.
        std::vector<Span> spans = {{"start/finish", -1.0f, 1.0f}};
        const float length = geometry.Length();
        // A checkpoint is stored as a fraction of the lap and widened by a metre each way: 0.25 of
        // a 2000 m lap becomes 499 to 501.
        for (float at : data->checkpoints) spans.push_back({"checkpoint", at * length - 1.0f, at * length + 1.0f});
        // Zones and covers mix units: `at` is a fraction of the lap but `length` is in metres. At
        // 0.5 of a 2000 m lap, a 100 m zone runs from 1000 to 1100.
        for (const auto& zone : data->speedLimitZones) spans.push_back({"zone", zone.at * length, zone.at * length + zone.length});
        for (const auto& cover : data->covers) spans.push_back({"cover", cover.at * length, cover.at * length + cover.length});
        // Compares each pair once. Stretches may touch: one ending at 1100 and another starting at
        // 1100 pass.
        for (std::size_t i = 0; i < spans.size(); ++i)
            for (std::size_t j = i + 1; j < spans.size(); ++j)
                EXPECT_TRUE(spans[i].to <= spans[j].from || spans[j].to <= spans[i].from)
                    << spans[i].what << " at " << spans[i].from << " overlaps " << spans[j].what << " at " << spans[j].from;
    }
}

TEST_F(TrackCatalogueTest, TheAutopilotCompletesALapOfEveryTrack) {
    for (const content::TrackEntry& entry : content::Tracks()) {
        SCOPED_TRACE(std::string(entry.name));
        // Forgets the previous track's messages; otherwise its LapCompleted would satisfy the
        // check for this one.
        engine::Log::ClearMemory();
        BotRace bot(entry.buildIndex, 1);
        // The limit is game time, so a car that gets stuck ends the loop instead of hanging the
        // test. Finished alone does not prove a lap, as a race can also end on its clock, hence
        // the look into the log.
        bot.Run(300.0);
        ASSERT_TRUE(bot.race.Finished());
        EXPECT_TRUE(engine::Log::Contains("LapCompleted")) << "the race ended on the clock, not on the finish line";
        std::printf("%s: %.1f s, %s\n", std::string(entry.name).c_str(), bot.Seconds(), bot.race.Result()->ToJson().c_str());
    }
}

TEST_F(TrackCatalogueTest, TheRainTrackHasAWetRoadDryCoversRainAndItsTraffic) {
    BotRace bot(kRainTrack, 1);
    for (int frame = 0; frame < 60; ++frame) bot.Step();
    bot.Inspect([](engine::Scene& scene, engine::PhysicsWorld&) {
        const engine::SceneObject* wet = scene.FindRoot("Road");
        const engine::SceneObject* dry = scene.FindRoot("Road Under Cover");
        ASSERT_NE(wet, nullptr);
        ASSERT_NE(dry, nullptr);
        EXPECT_LT(wet->FindComponent<engine::MeshCollider>()->friction, 0.5f);
        EXPECT_FLOAT_EQ(dry->FindComponent<engine::MeshCollider>()->friction, 0.6f);

        engine::SceneObject* camera = nullptr;  // riding the intro rig by now
        // Searched for among all objects, since FindRoot would miss a camera that hangs under
        // another object.
        for (engine::SceneObject* object : scene.Objects())
            if (object->Name() == "Player Camera") camera = object;
        ASSERT_NE(camera, nullptr);
        // Inactive objects are included, so the rain is found whether or not it is switched on at
        // this moment.
        const auto rains = camera->FindComponentsInChildren<rain::RainCameraController>(engine::Inactive::Include);
        ASSERT_EQ(rains.size(), 1u);
        int covers = 0;
        for (engine::SceneObject* object : scene.Objects())
            if (const auto* cover = object->FindComponent<game::RainCameraTrigger>()) {
                ++covers;
                ASSERT_EQ(cover->objects.size(), 1u);
                // Each cover must switch the very object that carries the camera's rain
                // controller, not merely one like it.
                EXPECT_EQ(cover->objects[0].Get(), &rains[0]->Object());
            }
        EXPECT_EQ(covers, 2);

        int cars = 0;
        const int trafficLayer = engine::Layers::Index("Traffic");
        for (engine::SceneObject* object : scene.Objects())
            if (object->FindComponent<traffic::TrafficCar>()) {
                ++cars;
                EXPECT_EQ(object->Layer(), trafficLayer);
                EXPECT_FALSE(object->Root().HasTag("Player"));
            }
        EXPECT_EQ(cars, 20);
    });
}

TEST_F(TrackCatalogueTest, TheRainTracksTrafficRepeatsItselfForASeedAndDiffersForAnother) {
    // Runs 1200 frames, 20 s of game time, and flattens the cars' positions into x, y, z triples
    // in scene order. The comparisons below are exact, so a different order of cars would count as
    // a difference too.
    const auto trafficAfter = [](std::uint64_t seed) {
        BotRace bot(kRainTrack, seed);
        for (int frame = 0; frame < 20 * 60; ++frame) bot.Step();
        return bot.Inspect([](engine::Scene& scene, engine::PhysicsWorld&) {
            std::vector<float> poses;
            for (engine::SceneObject* object : scene.Objects())
                if (object->FindComponent<traffic::TrafficCar>()) {
                    const engine::Vec3 p = object->Position();
                    poses.insert(poses.end(), {p.x, p.y, p.z});
                }
            return poses;
        });
    };
    const std::vector<float> first = trafficAfter(1);
    // Two empty lists would be equal, and the repeat check would pass without any traffic.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(trafficAfter(1), first);
    EXPECT_NE(trafficAfter(2), first);
}

TEST_F(TrackCatalogueTest, ThePlayerCameraZoomsWithTheIntroLensAndKeepsThePlayersLensAfterwards) {
    BotRace bot(3, 1);
    // Gives -1 when there is no player camera, which then fails the lower bound on the early
    // reading.
    const auto lens = [&bot] {
        return bot.Inspect([](engine::Scene& scene, engine::PhysicsWorld&) {
            for (engine::SceneObject* object : scene.Objects())
                if (object->Name() == "Player Camera") return object->FindComponent<engine::Camera>()->fieldOfView;
            return -1.0f;
        });
    };
    while (!bot.Inspect([](engine::Scene& scene, engine::PhysicsWorld&) { return scene.BuildIndex() == 3; })) bot.Step();
    // Counted from the frame the track's scene became active, so loading time does not shift the
    // readings: they fall 1, 2 and 7 seconds after it.
    for (int frame = 0; frame < 60; ++frame) bot.Step();
    const float early = lens();
    for (int frame = 0; frame < 60; ++frame) bot.Step();
    const float later = lens();
    EXPECT_GT(early, 30.0f);
    EXPECT_LT(early, later) << "the intro zooms out";
    for (int frame = 0; frame < 5 * 60; ++frame) bot.Step();
    EXPECT_FLOAT_EQ(lens(), 60.0f) << "racing, the camera has the player's own lens";
}

TEST_F(TrackCatalogueTest, NothingOfAnyTracksSceneryStandsInTheDrivenSpace) {
    constexpr float kClearHeight = 5.0f;  // (m) a roof or a deck above the road leaves at least this much room
    for (const content::TrackEntry& entry : content::Tracks()) {
        SCOPED_TRACE(std::string(entry.name));
        BotRace bot(entry.buildIndex, 1);
        while (!bot.Inspect([&](engine::Scene& scene, engine::PhysicsWorld&) { return scene.BuildIndex() == entry.buildIndex; }))
            bot.Step();
        bot.Step();
        bot.Inspect([](engine::Scene& scene, engine::PhysicsWorld&) {
            const content::TrackInfo* track = content::TrackInfo::Find();
            ASSERT_NE(track, nullptr);
            const content::TrackGeometry& geometry = *track->geometry;
            // Measured from the centre line: a 12 m road with walls 2 m beyond its edge gives 8.
            const float walls = track->data->roadWidth * 0.5f + track->data->wallDistance;  // inner face of the walls
            // Horizontal distance to the nearest sample of the centre line. Height is left out
            // here and judged separately below.
            const auto fromCentre = [&](engine::Vec3 p) {
                float best = 1e9f;
                for (const content::TrackSample& sample : geometry.Samples())
                    best = std::min(best, std::hypot(p.x - sample.position.x, p.z - sample.position.z));
                return best;
            };
            int checked = 0;
            for (const char* group : {"Scenery", "Covers"}) {
                const engine::SceneObject* visuals = scene.FindRoot("Track Visuals");
                ASSERT_NE(visuals, nullptr);
                const engine::SceneObject* root = visuals->FindChild(group);
                // A track need not have both groups; the count at the end catches one where too
                // little was found.
                if (!root) continue;
                for (engine::SceneObject* object : const_cast<engine::SceneObject*>(root)->Hierarchy()) {
                    const auto* renderer = object->FindComponent<engine::MeshRenderer>();
                    if (!renderer || !renderer->mesh || object->Name().rfind("Static Batch", 0) == 0) continue;
                    for (const auto& vertex : renderer->mesh->Vertices()) {
                        const engine::Vec3 p = object->TransformPoint(vertex.position);
                        // A vertex passes if it is beyond the walls, with 5 cm of tolerance, or
                        // high enough overhead. With walls at 8 m, one at 7.96 passes at any
                        // height, while one at 7.9 must be at least 5 m up.
                        ASSERT_TRUE(fromCentre(p) > walls - 0.05f || p.y >= kClearHeight)
                            << object->Name() << " reaches into the road at " << p.x << ", " << p.y << ", " << p.z;
                    }
                    ++checked;
                }
            }
            // Guards against an empty pass: if the groups were missing or every mesh was skipped,
            // no vertex would have been tested.
            EXPECT_GT(checked, 30);
        });
    }
}

}  // namespace
