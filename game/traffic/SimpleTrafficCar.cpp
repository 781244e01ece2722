#include "game/traffic/SimpleTrafficCar.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Units.h"

namespace game {
namespace {

constexpr float kWheelDegreesPerMetre = 50.0f;  // the wheels' spin per metre driven
constexpr float kBackMin = 150.0f;              // (m) a trigger contact sends the car back at least this far
constexpr float kBackMax = 250.0f;              // (m) and at most this far
constexpr float kReEnableDelay = 2.0f;          // (s) of game time each contact's routine then waits

}  // namespace

void SimpleTrafficCar::OnFirstFrame() { spawnPoint = Object().Position(); }

void SimpleTrafficCar::OnFrame() {
    const float step = speed * engine::Time::Delta();
    engine::SceneObject& car = Object();
    car.SetPosition(car.Position() + car.Forward() * step);
    const engine::Quat spin = glm::angleAxis(engine::Radians(step * kWheelDegreesPerMetre), engine::kRight);
    for (const auto& handle : wheels)
        if (engine::SceneObject* wheel = handle.Get()) wheel->SetLocalRotation(wheel->LocalRotation() * spin);
    if (engine::Vec3 at = car.Position(); at.x > stopLineX) {
        at.x = stopLineX;
        car.SetPosition(at);
    }
}

void SimpleTrafficCar::OnTriggerEnter(engine::Collider& /*other*/) { StartRoutine(ReEnable(kReEnableDelay)); }

engine::Routine SimpleTrafficCar::ReEnable(float delay) {
    engine::SceneObject& car = Object();
    car.SetPosition(car.Position() - car.Forward() * engine::Random::Float(kBackMin, kBackMax));
    co_await engine::WaitSeconds(delay);
}

}  // namespace game
