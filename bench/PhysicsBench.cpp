// What physics costs per fixed step on a track: a 1 km road strip mesh and car-sized boxes resting on it or
// sliding along it, stepped through the runtime as the game does (pose sync, Bullet, write-back, reports).

#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/support/PhysicsScene.h"

namespace {

using engine::Vec3;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kRoadLength = 1000.0f;  // (m)
constexpr int kRoadSegments = 1500;     // 3000 triangles

/// cars: how many boxes; sliding: they travel along the road at 20 m/s instead of standing still.
void StepRoad(benchmark::State& state, int cars, bool sliding) {
    engine::Log::SetEchoToStderr(false);
    engine::Runtime runtime;
    {
        engine::PhysicsWorld physics(runtime);
        engine::Scene& scene = runtime.ActiveScene();
        engine::SceneObject& road = scene.CreateObject("Road");
        auto& strip = road.AddComponent<engine::MeshCollider>();
        strip.mesh = testing_support::RoadStrip(kRoadLength, 12.0f, kRoadSegments);
        strip.friction = sliding ? 0.0f : 0.8f;

        std::vector<engine::RigidBody*> bodies;
        for (int i = 0; i < cars; ++i) {
            const Vec3 at{-4.0f + 4.0f * static_cast<float>(i % 3), 0.7f, 20.0f + 10.0f * static_cast<float>(i / 3)};
            engine::SceneObject& car = testing_support::AddBox(scene, "Car", at, {1.8f, 1.4f, 4.2f}, 1200.0f);
            if (sliding) car.FindComponent<engine::BoxCollider>()->friction = 0.0f;  // keeps its speed
            bodies.push_back(car.FindComponent<engine::RigidBody>());
        }
        runtime.Step(kStep);
        for (engine::RigidBody* body : bodies) {
            body->Native()->setActivationState(DISABLE_DEACTIVATION);  // a driven car never sleeps
            if (sliding) body->SetLinearVelocity({0.0f, 0.0f, 20.0f});
        }
        for (int i = 0; i < 120; ++i) runtime.Step(kStep);  // settle on the road

        std::vector<Vec3> starts;
        for (engine::RigidBody* body : bodies) starts.push_back(body->Object().Position());
        for (auto _ : state) {
            runtime.Step(kStep);
            // Near the end of the road a sliding car starts over, on its lane and straight: without friction a
            // small sideways drift would otherwise carry it off the road over a long run.
            for (std::size_t i = 0; i < bodies.size(); ++i) {
                if (bodies[i]->Object().Position().z < kRoadLength - 50.0f) continue;
                bodies[i]->Teleport(starts[i], engine::IdentityRotation());
                bodies[i]->SetLinearVelocity({0.0f, 0.0f, 20.0f});
                bodies[i]->SetAngularVelocity(Vec3(0.0f));
            }
        }
        state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        // Where the first car ended up, to see that it is still on the road (0.7 m) and at speed.
        state.counters["height"] = bodies.front()->Object().Position().y;
        state.counters["speed"] = glm::length(bodies.front()->LinearVelocity());
    }
    engine::Log::SetEchoToStderr(true);
}

void BM_RoadResting(benchmark::State& state) { StepRoad(state, static_cast<int>(state.range(0)), false); }
void BM_RoadSliding(benchmark::State& state) { StepRoad(state, static_cast<int>(state.range(0)), true); }
BENCHMARK(BM_RoadResting)->Arg(1)->Arg(9);
BENCHMARK(BM_RoadSliding)->Arg(1)->Arg(9);

}  // namespace
