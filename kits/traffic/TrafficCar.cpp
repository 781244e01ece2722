#include "kits/traffic/TrafficCar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Units.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "kits/vehicle/CarDynamics.h"
#include "kits/vehicle/VehicleController.h"

namespace traffic {
namespace {

constexpr float kScanStep = 5.0f;      // (m) of lane per ray when looking ahead
constexpr float kScanHeight = 0.55f;   // (m) above the road: a car's bodywork, over kerbs and skid marks
constexpr float kSpeedGain = 0.35f;    // throttle per m/s short of the target
constexpr float kBrakeGain = 0.3f;     // brake per m/s over it
constexpr float kHoldSpeed = 0.6f;     // (m/s) below this with a stop asked for, the brake is held fully
constexpr float kMaxThrottle = 0.7f;   // a city car never floors it
constexpr float kRespawnLift = 0.6f;   // (m) a moved car is set down this far above its lane, onto its wheels

/// Signed angle from `from` to `to` in the ground plane, positive to the right.
float BearingRight(engine::Vec3 from, engine::Vec3 to) {
    return std::atan2(from.z * to.x - from.x * to.z, from.x * to.x + from.z * to.z);
}

engine::Vec3 Flat(engine::Vec3 v) {
    v.y = 0.0f;
    const float length = glm::length(v);
    return length > 1e-4f ? v / length : engine::kForward;
}

}  // namespace

void TrafficCar::OnEnable() {
    vehicle::VehicleController* car = vehicle ? vehicle.Get() : Object().FindComponent<vehicle::VehicleController>();
    if (!car) {
        engine::Log::Warning("traffic", "The traffic car " + Object().Name() + " has no car to drive");
        return;
    }
    driven = engine::Handle<vehicle::VehicleController>(car);
    connection = car->OnDriveStep.Connect([this](vehicle::VehicleController& stepping) { Drive(stepping); });
    lane.reset();
}

void TrafficCar::OnDisable() {
    connection.Disconnect();
    if (vehicle::VehicleController* car = driven.Get()) car->inputs = {};
    driven.Reset();
}

void TrafficCar::Relocate() { lane.reset(); }

bool TrafficCar::MoveBack(float metres) {
    vehicle::VehicleController* car = driven ? driven.Get() : Object().FindComponent<vehicle::VehicleController>();
    if (!car) return false;
    if (!lane) ChooseLane(*car);
    if (!lane) return false;
    const float at = lane->Wrap(progress - metres);
    const engine::Vec3 forward = lane->DirectionAt(at);
    const engine::Vec3 place = lane->PositionAt(at) + engine::Vec3(0.0f, kRespawnLift, 0.0f);
    const engine::Quat facing = glm::angleAxis(std::atan2(forward.x, forward.z), engine::kUp);
    engine::SceneObject& root = car->Object();
    root.SetPose(place, facing);
    if (engine::RigidBody* body = root.FindComponent<engine::RigidBody>()) {
        body->SetLinearVelocity(engine::Vec3(0.0f));
        body->SetAngularVelocity(engine::Vec3(0.0f));
        body->Teleport(place, facing);
    }
    progress = at;
    return true;
}

void TrafficCar::ChooseLane(const vehicle::VehicleController& car) {
    const engine::Vec3 position = car.Object().Position();
    const engine::Vec3 nose = Flat(car.Object().Forward());
    float best = std::numeric_limits<float>::max();
    for (const auto& candidate : lanes) {
        if (!candidate || !candidate->Usable()) continue;
        const float at = candidate->Project(position);
        if (glm::dot(candidate->DirectionAt(at), nose) <= 0.0f) continue;  // runs the other way
        const float away = std::fabs(candidate->Offset(position, at));
        if (away < best) {
            best = away;
            lane = candidate;
            progress = at;
        }
    }
}

float TrafficCar::ScanAhead(const vehicle::VehicleController& car, float bumper) const {
    const engine::PhysicsWorld* world = engine::PhysicsWorld::Current();
    if (!world) return std::numeric_limits<float>::infinity();
    static const int road = engine::Layers::Index("Road");
    const unsigned mask = road >= 0 ? obstacleLayers & ~(1u << road) : obstacleLayers;
    const engine::Vec3 lift{0.0f, kScanHeight, 0.0f};
    const engine::RigidBody* own = car.Object().FindComponent<engine::RigidBody>();
    const engine::Vec3 nose = Flat(car.Object().Forward());
    // The first ray starts just beyond the car's own bumper, then the rays follow the lane point to point.
    engine::Vec3 from = car.Object().Position() + nose * (bumper + 0.3f);
    from.y = lane->PositionAt(progress).y;
    float covered = 0.0f;
    for (float along = kScanStep; along <= scanDistance + 1e-3f; along += kScanStep) {
        const engine::Vec3 to = lane->PositionAt(progress + bumper + along);
        const float span = glm::distance(from, to);
        if (const auto hit = world->Raycast(from + lift, to + lift, mask)) {
            const bool self = own && hit->collider && hit->collider->AttachedBody() == own;
            if (!self) return covered + hit->distance;
        }
        covered += span;
        from = to;
    }
    return std::numeric_limits<float>::infinity();
}

void TrafficCar::Drive(vehicle::VehicleController& car) {
    if (!IsActiveAndEnabled() || !car.canControl || !car.carTemplate) return;
    if (!lane) ChooseLane(car);
    if (!lane) {
        car.inputs = {0.0f, 0.0f, 0.0f, 1.0f};  // no lane runs its way: it waits
        return;
    }
    const vehicle::CarTemplate& model = *car.carTemplate;
    const engine::Vec3 position = car.Object().Position();
    const engine::Vec3 nose = Flat(car.Object().Forward());
    progress = lane->Project(position, progress, 25.0f);
    offset = lane->Offset(position, progress);
    const float speed = engine::MetresPerSecond(car.SpeedKmh());

    // Pure pursuit of a point on the lane ahead.
    const float wheelbase = std::max(0.5f, model.wheels[0].position.z - model.wheels[2].position.z);
    const float maxSteer = engine::Radians(model.maxSteerAngle);
    const float reach = std::max(lookAhead, speed * 0.9f);
    const engine::Vec3 aim = lane->PositionAt(progress + reach);
    const float bearing = BearingRight(nose, aim - position);
    const float wheelAngle = std::clamp(std::atan(2.0f * wheelbase * std::sin(bearing) / reach), -maxSteer, maxSteer);

    // The speed the lane allows a little ahead, and what the gap to the next thing on it allows.
    const float bumper = model.chassis.halfExtents.z;
    gap = ScanAhead(car, bumper);
    const float laneSpeed = engine::MetresPerSecond(std::min(lane->SpeedAt(progress), lane->SpeedAt(progress + reach)) * speedScale);
    const float room = std::isfinite(gap) ? std::max(0.0f, gap - standstillGap) / std::max(timeGap, 0.1f) : laneSpeed;
    target = std::min(laneSpeed, room);

    vehicle::VehicleInputs inputs;
    if (const vehicle::CarDynamics* dynamics = car.Dynamics())
        inputs.steer = dynamics->SteerInputFor(wheelAngle, car.counterSteerAssist);
    else
        inputs.steer = std::clamp(wheelAngle / maxSteer, -1.0f, 1.0f);
    if (target < kHoldSpeed && speed < 2.0f * kHoldSpeed) {
        inputs.handbrake = 1.0f;  // held at a standstill: the footbrake held there would back the car away
    } else if (speed < target) {
        inputs.throttle = std::clamp((target - speed) * kSpeedGain, 0.0f, kMaxThrottle);
    } else {
        inputs.brake = std::clamp((speed - target) * kBrakeGain, 0.0f, 1.0f);
    }
    car.inputs = inputs;
}

}  // namespace traffic
