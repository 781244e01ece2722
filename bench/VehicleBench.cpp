// What driving costs per fixed step: 1 and 8 cars, each with its autopilot drifting round its own copy of the test
// loop on a flat ground plane, stepped through the runtime as the game does (drivers, vehicle, Bullet, write-back);
// and what the autopilot's own decisions cost in such a step.

#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsWorld.h"
#include "kits/vehicle/Autopilot.h"
#include "kits/vehicle/CarTemplate.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"
#include "tests/kits/vehicle/TestTrack.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kLoopSpacing = 250.0f;  // (m) between the copies of the loop, so the cars never meet

/// `count` Strixas, each with its autopilot on its own copy of the test loop; empty when the car did not load.
std::vector<vehicle::VehicleController*> SpawnOnLoops(engine::Scene& scene, int count) {
    const auto car = engine::Resources::Load<vehicle::CarTemplate>("cars/Strixa");
    if (!car) return {};
    const vehicle_testing::TestTrack track = vehicle_testing::HairpinLoop();
    std::vector<vehicle::VehicleController*> cars;
    for (int i = 0; i < count; ++i) {
        const engine::Vec3 shift{-1000.0f + kLoopSpacing * static_cast<float>(i), 0.0f, 0.0f};
        std::vector<engine::Vec3> centre = track.centre;
        for (engine::Vec3& p : centre) p += shift;
        vehicle::SpawnOptions options;
        options.controllable = true;
        options.engineRunning = true;
        const float height = car->wheelRadius - car->wheels[0].position.y + 0.03f;
        vehicle::VehicleController& controller =
            vehicle::VehicleSpawner::Spawn(scene, car, shift + engine::Vec3(0.0f, height, 2.0f), engine::IdentityRotation(), options);
        controller.Object().AddComponent<vehicle::Autopilot>().line =
            std::make_shared<vehicle::RacingLine>(vehicle::RacingLine::FromPath(centre, true));
        cars.push_back(&controller);
    }
    return cars;
}

void DriveLoops(benchmark::State& state) {
    const int cars = static_cast<int>(state.range(0));
    engine::Log::SetEchoToStderr(false);
    engine::Runtime runtime;
    {
        engine::PhysicsWorld physics(runtime);
        engine::Scene& scene = runtime.ActiveScene();
        vehicle_testing::AddFlatGround(scene);
        if (SpawnOnLoops(scene, cars).empty()) {
            state.SkipWithError("the Strixa car template did not load");
            return;
        }
        for (int i = 0; i < 120; ++i) runtime.Step(kStep);  // settled and under way

        for (auto _ : state) runtime.Step(kStep);
        state.SetItemsProcessed(state.iterations());
        state.counters["car_steps_per_s"] =
            benchmark::Counter(static_cast<double>(state.iterations() * cars), benchmark::Counter::kIsRate);
    }
}

/// The same drive as DriveLoops/1, timed only across the car's drive step, where the autopilot reads the line and
/// sets the pedals and the steering (the clock reads around it add some 40 ns).
void AutopilotStep(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    engine::Log::SetEchoToStderr(false);
    engine::Runtime runtime;
    {
        engine::PhysicsWorld physics(runtime);
        engine::Scene& scene = runtime.ActiveScene();
        vehicle_testing::AddFlatGround(scene);
        const auto cars = SpawnOnLoops(scene, 1);
        if (cars.empty()) {
            state.SkipWithError("the Strixa car template did not load");
            return;
        }
        vehicle::VehicleController& car = *cars.front();
        // Handlers run in the order they were added: the autopilot adds its own when it is enabled in the first
        // step, between these two.
        Clock::time_point began;
        double spent = 0.0;  // (s)
        const engine::Connection start =
            car.OnDriveStep.Connect([&](vehicle::VehicleController&) { began = Clock::now(); });
        runtime.Step(kStep);
        const engine::Connection stop = car.OnDriveStep.Connect([&](vehicle::VehicleController&) {
            spent += std::chrono::duration<double>(Clock::now() - began).count();
        });
        if (car.OnDriveStep.HandlerCount() != 3) {
            state.SkipWithError("the autopilot is not between the timing handlers");
            return;
        }
        for (int i = 0; i < 120; ++i) runtime.Step(kStep);  // settled and under way

        for (auto _ : state) {
            spent = 0.0;
            runtime.Step(kStep);
            state.SetIterationTime(spent);
        }
    }
}

}  // namespace

BENCHMARK(DriveLoops)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(AutopilotStep)->UseManualTime()->Unit(benchmark::kNanosecond);
