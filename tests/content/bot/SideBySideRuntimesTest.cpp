// Two runtimes in one process keep to themselves: two bot races on the real track, one after another and
// stepped alternately side by side, move their cars exactly as each does alone.

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "content/SceneCatalog.h"
#include "content/bot/QuickRace.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneLoading.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PreferenceStore.h"
#include "tests/support/CatalogueScenes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"

namespace {

constexpr int kFrames = 20 * 60;   // the intro and the first corners
constexpr int kHashEvery = 30;     // frames between two samples of the world's state

/// One headless game: its own runtime, save, resources and physics, racing the chosen car with the autopilot.
class BotRace {
public:
    BotRace(int carIndex, std::uint64_t seed) : runtime(engine::RuntimeOptions{.randomSeed = seed}) {
        const engine::Runtime::Scope mine(runtime);
        prefs = std::make_unique<testing_support::MemoryPrefs>();
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        engine::PreferenceStore::SetInt("SelectedPlayerCarIndex", carIndex);
        physics = std::make_unique<engine::PhysicsWorld>(runtime);
        race.Begin(runtime);
    }
    ~BotRace() {
        const engine::Runtime::Scope mine(runtime);
        physics.reset();
    }

    /// One frame; every kHashEvery frames the world's state joins `hashes`.
    void Step() {
        const engine::Runtime::Scope mine(runtime);  // AfterFrame reads this game's save and scenes
        runtime.Step(1.0f / 60.0f);
        race.AfterFrame(runtime);
        if (++frames % kHashEvery == 0) hashes.push_back(physics->StateHash());
    }

    std::vector<std::uint64_t> hashes;

private:
    engine::Runtime runtime;
    std::unique_ptr<testing_support::MemoryPrefs> prefs;
    std::unique_ptr<engine::PhysicsWorld> physics;
    content::QuickRace race{content::QuickRace::Driver::Autopilot, 2, 2};
    int frames = 0;
};

std::vector<std::uint64_t> RaceAlone(int carIndex, std::uint64_t seed) {
    BotRace race(carIndex, seed);
    for (int i = 0; i < kFrames; ++i) race.Step();
    return race.hashes;
}

class SideBySideRuntimesTest : public ::testing::Test {
protected:
    testing_support::CatalogueScenes scenes;

    testing_support::LogCapture log;
};

TEST_F(SideBySideRuntimesTest, TwoRacesSteppedAlternatelyMoveAsEachAlone) {
    const std::vector<std::uint64_t> firstAlone = RaceAlone(0, 1);
    const std::vector<std::uint64_t> secondAlone = RaceAlone(1, 7);
    ASSERT_EQ(firstAlone.size(), static_cast<std::size_t>(kFrames / kHashEvery));
    ASSERT_NE(firstAlone, secondAlone) << "two different cars must not drive alike, or the check proves nothing";
    EXPECT_EQ(RaceAlone(0, 1), firstAlone) << "one after another, a second runtime repeats the first";

    auto first = std::make_unique<BotRace>(0, 1);
    auto second = std::make_unique<BotRace>(1, 7);
    for (int i = 0; i < kFrames; ++i) {
        first->Step();
        second->Step();
    }
    EXPECT_EQ(first->hashes, firstAlone);
    EXPECT_EQ(second->hashes, secondAlone);

    // The one made first can go first while the other goes on.
    first.reset();
    for (int i = 0; i < kHashEvery; ++i) second->Step();
    EXPECT_EQ(second->hashes.size(), secondAlone.size() + 1);
}

}  // namespace
