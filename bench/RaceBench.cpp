// Headless race throughput: simulated race seconds per wall-clock second on the Harbour Loop, with the player
// car alone and with eight autopilot cars, each beside the cost of stepping the same Bullet world alone (same
// bodies, same track, no game) as the limit to compare with.

#include <chrono>
#include <memory>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "content/bot/BotDriver.h"
#include "content/track/TrackSceneRecipe.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/menu/PlayerCars.h"
#include "game/race/GameplayManager.h"
#include "game/race/PlayerManager.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"

namespace {

constexpr int kRaceFrames = 6000;  // 100 s at 60 frames per second
constexpr int kTrack = 2;

/// A loaded track with the race started and `cars` autopilot cars driving (the player's car among them).
struct RaceScene {
    explicit RaceScene(int cars) {
        engine::Log::SetEchoToStderr(false);
        engine::PreferenceStore::UseBackend(std::make_unique<engine::MemoryPreferenceBackend>());
        engine::Resources::SetRoot(CS_SOURCE_RESOURCES);
        engine::SceneRegistry::Register(kTrack, "Harbour Loop",
                                        [] { return std::make_unique<content::TrackSceneRecipe>("tracks/HarbourLoop"); });
        spawned = game::GameplayManager::OnPlayerSpawned.Connect(
            [](game::PlayerManager& player) { content::BotDriver::TakeWheel(player.Object()); });
        runtime.LoadScene(kTrack);
        runtime.Step(engine::Time::kFixedDelta);
        game::GameplayManager& race = *game::GameplayManager::Instance();
        race.targetTime = 1e6f;  // the clock must not end the measured stretch
        const auto carTemplate = game::PlayerCars::Instance()->playerCars.front().Template();
        for (int i = 1; i < cars; ++i) {
            engine::SceneObject& place = *race.spawnPoint[static_cast<std::size_t>(i)];
            auto& car = vehicle::VehicleSpawner::Spawn(runtime.ActiveScene(), carTemplate, place.Position(), place.Rotation(),
                                                       {.registerAsPlayer = false, .controllable = true, .engineRunning = true});
            content::BotDriver::TakeWheel(car.Object());
        }
        while (!race.raceStarted) runtime.Step(engine::Time::kFixedDelta);
    }
    ~RaceScene() {
        engine::SceneRegistry::Clear();
        engine::PreferenceStore::Close();
    }

    engine::Runtime runtime;
    engine::PhysicsWorld physics{runtime};
    engine::Connection spawned;
};

void Report(benchmark::State& state, double wallSeconds) {
    state.SetIterationTime(wallSeconds);
    state.counters["x_real_time"] = benchmark::Counter(kRaceFrames / 60.0 / wallSeconds);
}

template <class Step>
void Measure(benchmark::State& state, int cars, Step step) {
    for (auto _ : state) {
        RaceScene scene(cars);
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < kRaceFrames; ++frame) step(scene);
        Report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_RaceGame(benchmark::State& state) {
    Measure(state, static_cast<int>(state.range(0)), [](RaceScene& scene) { scene.runtime.Step(engine::Time::kFixedDelta); });
}
BENCHMARK(BM_RaceGame)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

/// The same Bullet world (road, walls, props, cars with their raycast vehicles) stepped alone: the limit.
void BM_RaceBarePhysics(benchmark::State& state) {
    Measure(state, static_cast<int>(state.range(0)),
            [](RaceScene& scene) { scene.physics.Native().stepSimulation(engine::Time::kFixedDelta, 0, engine::Time::kFixedDelta); });
}
BENCHMARK(BM_RaceBarePhysics)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
