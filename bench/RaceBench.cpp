// Headless race throughput on the Harbour Loop, with the player car alone and with eight (and, for the cost per
// car, thirty-two) autopilot cars, and on
// Canal City with eight autopilot cars among its twenty traffic cars, all of them kept awake: the game's step
// (BM_RaceGame) beside the bare physics of the same race (BM_RaceBarePhysics), and the two side by side in one
// run with their ratio (BM_RaceGameOverBarePhysics). The first argument is the autopilot cars, the second the
// track's build index; BM_RaceGame also runs the city as the game does, its far traffic asleep.
//
// The bare physics is the limit the game's step is measured against: the same Bullet world (road, walls, props,
// cars with their raycast vehicles) stepped alone, each car's driving model fed the inputs that the run recorder
// took from the real race at the same step. Nothing of the game runs (no components, no autopilot, no scoring,
// no poses written back), yet the cars drive the race's lines, so the contacts and rays are the race's too.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "bench/BenchSize.h"

#include "content/SceneCatalog.h"
#include "content/bot/BotDriver.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/catalog/PlayerCars.h"
#include "game/race/GameplayManager.h"
#include "game/race/PlayerManager.h"
#include "game/traffic/TrafficCarContainer.h"
#include "kits/vehicle/CarDynamics.h"
#include "kits/vehicle/RunRecorder.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"

namespace {

const int kRaceFrames = bench::Sized(6000, 120);  // 100 s at 60 frames per second (2 s in a smoke run)
constexpr float kGridBehind = 30.0f;  // (m) from one grid of cars to the next when there are more cars than places

/// A loaded track with the race started and `cars` autopilot cars driving (the player's car first), then every
/// traffic car of the track.
struct RaceScene {
    /// `allAwake`: no traffic car sleeps far from the camera (the worst case, and the world the bare physics replays).
    RaceScene(int carCount, int track, bool allAwake = true) {
        engine::Log::SetEchoToStderr(false);
        engine::PreferenceStore::UseBackend(std::make_unique<engine::MemoryPreferenceBackend>());
        engine::Resources::SetRoot(CS_SOURCE_RESOURCES);
        content::RegisterScenes();
        spawned = game::GameplayManager::OnPlayerSpawned.Connect(
            [](game::PlayerManager& player) { content::BotDriver::TakeWheel(player.Object()); });
        runtime.LoadScene(track);
        runtime.Step(engine::Time::kFixedDelta);
        for (engine::SceneObject* object : runtime.ActiveScene().Objects())
            if (auto* container = object->FindComponent<game::TrafficCarContainer>(); container && allAwake)
                container->activeDistance = 1e9f;
        game::GameplayManager& race = *game::GameplayManager::Instance();
        race.targetTime = 1e6f;  // the clock must not end the measured stretch
        const auto carTemplate = game::PlayerCars::Instance()->playerCars.front().Template();
        for (int i = 1; i < carCount; ++i) {
            // Past the grid's places, the cars line up in further grids behind it.
            const std::size_t places = race.spawnPoint.size();
            engine::SceneObject& place = *race.spawnPoint[static_cast<std::size_t>(i) % places];
            const float behind = kGridBehind * static_cast<float>(static_cast<std::size_t>(i) / places);
            const engine::Vec3 at = place.Position() - place.Rotation() * engine::Vec3(0.0f, 0.0f, behind);
            auto& car = vehicle::VehicleSpawner::Spawn(runtime.ActiveScene(), carTemplate, at, place.Rotation(),
                                                       {.registerAsPlayer = false, .controllable = true, .engineRunning = true});
            content::BotDriver::TakeWheel(car.Object());
            cars.emplace_back(car);
        }
        while (!race.raceStarted) runtime.Step(engine::Time::kFixedDelta);
        cars.insert(cars.begin(), engine::Handle<vehicle::VehicleController>(*vehicle::VehicleSpawner::PlayerVehicle()));
        for (engine::SceneObject* object : runtime.ActiveScene().Objects())
            if (auto* car = object->FindComponent<vehicle::VehicleController>();
                car && std::find(cars.begin(), cars.end(), engine::Handle<vehicle::VehicleController>(car)) == cars.end())
                cars.emplace_back(car);
    }
    ~RaceScene() {
        engine::SceneRegistry::Clear();  // registered again by the next scene
        engine::PreferenceStore::Close();
    }

    engine::Runtime runtime;
    engine::PhysicsWorld physics{runtime};
    engine::Connection spawned;
    std::vector<engine::Handle<vehicle::VehicleController>> cars;
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

/// (s) of kRaceFrames frames of the game.
double RunGame(RaceScene& scene) {
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kRaceFrames; ++frame) scene.runtime.Step(engine::Time::kFixedDelta);
    return Seconds(start);
}

/// Every car's inputs at every fixed step of kRaceFrames frames of the race, as the run recorder takes them.
std::vector<vehicle::RunRecording> RecordRace(int carCount, int track) {
    RaceScene scene(carCount, track);
    std::vector<vehicle::RunRecorder*> recorders;
    for (const auto& car : scene.cars) {
        auto& recorder = scene.runtime.ActiveScene().CreateObject("Bench Recorder").AddComponent<vehicle::RunRecorder>();
        recorder.vehicle = car;
        recorder.SetMode(vehicle::RecorderMode::Record);
        recorders.push_back(&recorder);
    }
    RunGame(scene);
    std::vector<vehicle::RunRecording> recordings;
    for (vehicle::RunRecorder* recorder : recorders) {
        recorder->SetMode(vehicle::RecorderMode::Idle);
        recordings.push_back(recorder->Recording());
    }
    return recordings;
}

/// The same race in bare physics: per step each car's driving model with its recorded inputs, then Bullet; and,
/// as a replay does, every car put back to its recorded state at every keyframe, because the game changes the
/// world now and then (a prop knocked over is removed a few seconds later, a waypoint's trigger is switched on),
/// and from the smallest change in the order of contacts on, eight cars would drift apart from the race.
class BareReplay {
public:
    BareReplay(RaceScene& scene, const std::vector<vehicle::RunRecording>& recordings) : world(scene.physics.Native()) {
        for (std::size_t i = 0; i < scene.cars.size(); ++i) {
            vehicle::VehicleController& car = *scene.cars[i].Get();
            vehicle::CarDynamics::Controls controls;
            controls.counterSteerAssist = car.counterSteerAssist;
            controls.topSpeedKmh = car.maxspeed;
            controls.tractionAssistance = car.tractionHelperStrength;
            controls.brakeTorque = car.brakeTorque;
            cars.push_back({&car, car.Dynamics(), controls, &recordings[i]});
        }
        for (const Car& car : cars) steps = std::min(steps, car.recording->StepCount());
    }

    /// How many steps every car has recorded inputs for.
    std::size_t Steps() const { return steps; }
    /// (m) the farthest a car had drifted from the race when it was put back on it.
    double LargestSnap() const { return largestSnap; }

    /// (s) to run the steps [from, to).
    double Run(std::size_t from, std::size_t to) {
        const float dt = engine::Time::kFixedDelta;
        constexpr std::size_t kInterval = vehicle::RunRecording::kKeyframeInterval;
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t step = from; step < to; ++step) {
            for (Car& car : cars) {
                if (step % kInterval == 0 && step > 0) {
                    const btVector3 drifted = car.dynamics->Chassis().getCenterOfMassPosition();
                    car.controller->RestoreState(car.recording->KeyframeAt(step / kInterval));
                    const btVector3 back = car.dynamics->Chassis().getCenterOfMassPosition();
                    largestSnap = std::max(largestSnap, static_cast<double>(drifted.distance(back)));
                }
                const vehicle::RunRecording::Step& recorded = car.recording->StepAt(step);
                car.controls.canControl = recorded.canControl;
                car.controls.engineRunning = recorded.engineRunning;
                car.dynamics->Step(recorded.inputs, car.controls, dt);
            }
            world.stepSimulation(dt, 0, dt);
        }
        return Seconds(start);
    }

private:
    struct Car {
        vehicle::VehicleController* controller;
        vehicle::CarDynamics* dynamics;
        vehicle::CarDynamics::Controls controls;
        const vehicle::RunRecording* recording;
    };
    btDiscreteDynamicsWorld& world;
    std::vector<Car> cars;
    std::size_t steps = kRaceFrames;
    double largestSnap = 0.0;
};

void Report(benchmark::State& state, double wallSeconds) {
    state.SetIterationTime(wallSeconds);
    state.counters["x_real_time"] = benchmark::Counter(kRaceFrames / 60.0 / wallSeconds);
}

/// What a figure was measured on: the track, and on Canal City whether its far traffic slept as in play.
std::string SetupOf(int track, bool allAwake) {
    if (track == 2) return "Harbour Loop";
    if (track == 4) return allAwake ? "Canal City, all traffic awake" : "Canal City, far traffic asleep as played";
    return "track " + std::to_string(track);
}

void BM_RaceGame(benchmark::State& state) {
    state.SetLabel(SetupOf(static_cast<int>(state.range(1)), state.range(2) != 0));
    for (auto _ : state) {
        RaceScene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0);
        Report(state, RunGame(scene));
        state.counters["cars"] = static_cast<double>(scene.cars.size());
    }
}
// The third argument: 1 every traffic car awake, 0 far traffic asleep as the game runs it.
BENCHMARK(BM_RaceGame)->Args({1, 2, 1})->Args({8, 2, 1})->Args({32, 2, 1})->Args({8, 4, 1})->Args({8, 4, 0})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(bench::Sized(3, 1));

void BM_RaceBarePhysics(benchmark::State& state) {
    const int cars = static_cast<int>(state.range(0));
    const int track = static_cast<int>(state.range(1));
    state.SetLabel(SetupOf(track, true));
    const std::vector<vehicle::RunRecording> recordings = RecordRace(cars, track);
    for (auto _ : state) {
        RaceScene scene(cars, track);
        BareReplay replay(scene, recordings);
        const std::size_t steps = std::max<std::size_t>(replay.Steps(), 1);
        Report(state, replay.Run(0, steps) * kRaceFrames / static_cast<double>(steps));
        state.counters["largest_snap_m"] = replay.LargestSnap();
    }
}
BENCHMARK(BM_RaceBarePhysics)->Args({1, 2})->Args({8, 2})->Args({8, 4})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(bench::Sized(3, 1));

/// The game's step over the bare physics of the same race. The two run side by side, each in its own runtime, and
/// are timed in alternating stretches of kStretch frames, so that a change in the machine's load falls on both
/// alike rather than on whichever ran second. Goals: within 1.5 x with one car, 1.15 x with eight, 1.25 x with
/// eight among the city's traffic.
void BM_RaceGameOverBarePhysics(benchmark::State& state) {
    constexpr std::size_t kStretch = 300;  // frames: 5 s of race
    const int cars = static_cast<int>(state.range(0));
    const int track = static_cast<int>(state.range(1));
    state.SetLabel(SetupOf(track, true));
    const std::vector<vehicle::RunRecording> recordings = RecordRace(cars, track);
    for (auto _ : state) {
        RaceScene game(cars, track);
        RaceScene bare(cars, track);
        BareReplay replay(bare, recordings);
        const std::size_t steps = replay.Steps();
        double gameSeconds = 0.0, bareSeconds = 0.0;
        for (std::size_t from = 0; from < steps; from += kStretch) {
            const std::size_t to = std::min(steps, from + kStretch);
            const auto start = std::chrono::steady_clock::now();
            for (std::size_t frame = from; frame < to; ++frame) game.runtime.Step(engine::Time::kFixedDelta);
            gameSeconds += Seconds(start);
            const engine::Runtime::Scope replaying(bare.runtime);
            bareSeconds += replay.Run(from, to);
        }
        const std::size_t allCars = game.cars.size();
        const double ratio = gameSeconds / bareSeconds;
        const double perRace = kRaceFrames / static_cast<double>(std::max<std::size_t>(steps, 1));
        state.SetIterationTime(gameSeconds * perRace);
        state.counters["game_ms"] = gameSeconds * perRace * 1000.0;
        state.counters["bare_ms"] = bareSeconds * perRace * 1000.0;
        state.counters["ratio"] = ratio;
        const double goal = allCars > static_cast<std::size_t>(cars) ? 1.25 : cars == 1 ? 1.5 : 1.15;
        std::printf("RaceBench %s, %d car%s (%zu with traffic), %d frames: game %.1f ms (%.0f x real time), "
                    "bare physics %.1f ms: %.2f x (goal %.2f x); between keyframes the bare cars kept within %.3f m of "
                    "the race\n",
                    SetupOf(track, true).c_str(), cars, cars == 1 ? "" : "s", allCars, kRaceFrames, gameSeconds * perRace * 1000.0,
                    kRaceFrames / 60.0 / (gameSeconds * perRace), bareSeconds * perRace * 1000.0, ratio, goal,
                    replay.LargestSnap());
    }
}
BENCHMARK(BM_RaceGameOverBarePhysics)->Args({1, 2})->Args({8, 2})->Args({8, 4})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(bench::Sized(3, 1));

}  // namespace
