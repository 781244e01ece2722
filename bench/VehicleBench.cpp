// What driving costs per fixed step: 1 and 8 cars, each with its autopilot drifting round its own copy of the test
// loop on a flat ground plane, stepped through the runtime as the game does (drivers, vehicle, Bullet, write-back).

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

void DriveLoops(benchmark::State& state) {
    const int cars = static_cast<int>(state.range(0));
    engine::Log::SetEchoToStderr(false);
    engine::Runtime runtime;
    {
        engine::PhysicsWorld physics(runtime);
        engine::Scene& scene = runtime.ActiveScene();
        vehicle_testing::AddFlatGround(scene);
        const auto car = engine::Resources::Load<vehicle::CarTemplate>("cars/Strixa");
        if (!car) {
            state.SkipWithError("the Strixa car template did not load");
            return;
        }
        const vehicle_testing::TestTrack track = vehicle_testing::HairpinLoop();
        for (int i = 0; i < cars; ++i) {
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
        }
        for (int i = 0; i < 120; ++i) runtime.Step(kStep);  // settled and under way

        for (auto _ : state) runtime.Step(kStep);
        state.SetItemsProcessed(state.iterations());
        state.counters["car_steps_per_s"] =
            benchmark::Counter(static_cast<double>(state.iterations() * cars), benchmark::Counter::kIsRate);
    }
}

}  // namespace

BENCHMARK(DriveLoops)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
