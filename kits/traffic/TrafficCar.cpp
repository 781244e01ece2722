#include "kits/traffic/TrafficCar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Units.h"
#include "engine/physics/RigidBody.h"
#include "kits/vehicle/CarDynamics.h"
#include "kits/vehicle/VehicleController.h"

namespace traffic {
namespace {

constexpr float kSpeedGain = 0.35f;    // throttle per m/s short of the target
constexpr float kBrakeGain = 0.3f;     // brake per m/s over it
constexpr float kHoldSpeed = 0.6f;     // (m/s) below this with a stop asked for, the car is held on its handbrake
constexpr float kMaxThrottle = 0.7f;   // a city car never floors it
constexpr float kRespawnLift = 0.6f;   // (m) a moved car is set down this far above its lane, onto its wheels
constexpr float kRespawnClearance = 10.0f;  // (m) from any other car to where a moved car is set down
constexpr int kRespawnTries = 12;           // places tried, each that much further back

/// Signed angle from `from` to `to` in the ground plane, positive to the right.
float BearingRight(engine::Vec3 from, engine::Vec3 to) {
    return std::atan2(from.z * to.x - from.x * to.z, from.x * to.x + from.z * to.z);
}

engine::Vec3 RightOf(engine::Vec3 forward) { return glm::normalize(engine::Vec3(forward.z, 0.0f, -forward.x)); }

engine::Vec3 Flat(engine::Vec3 v) {
    v.y = 0.0f;
    const float length = glm::length(v);
    return length > 1e-4f ? v / length : engine::kForward;
}

/// (m) along the lane where `position` lies, found from a distance near it: stepped three times along the lane's
/// own direction, as good as a search near there at the cost of a few table readings. Not wrapped.
float Along(const vehicle::RacingLine& lane, float near, engine::Vec3 position) {
    float at = near;
    for (int step = 0; step < 3; ++step) {
        const vehicle::RacingLine::Place place = lane.PlaceAt(at);
        at += glm::dot(position - place.position, place.direction);
    }
    return at;
}

/// Whether a car other than `self` stands within kRespawnClearance of `place`.
bool Occupied(const vehicle::VehicleController& self, engine::Vec3 place) {
    for (const auto& handle : vehicle::VehicleController::Enabled())
        if (const vehicle::VehicleController* other = handle.Get();
            other && other != &self && glm::distance(other->Object().Position(), place) < kRespawnClearance)
            return true;
    return false;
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
    // Further back still while another car stands on the spot.
    float at = lane->Wrap(progress - metres);
    for (int tries = 0; tries < kRespawnTries && Occupied(*car, lane->PositionAt(at)); ++tries) at = lane->Wrap(at - kRespawnClearance);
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

float TrafficCar::ScanAhead(const vehicle::VehicleController& car, float bumper, float halfWidth, float reach) const {
    float nearest = std::numeric_limits<float>::infinity();
    const engine::Vec3 self = car.Object().Position();
    for (const auto& handle : vehicle::VehicleController::Enabled()) {
        const vehicle::VehicleController* other = handle.Get();
        if (!other || other == &car || !other->carTemplate) continue;
        const engine::SceneObject& body = other->Object();
        const engine::Vec3 position = body.Position();
        if (glm::distance(position, self) > reach + bumper + 10.0f) continue;
        // Where it stands along the lane and across it, and how far its footprint reaches either way.
        const float at = Along(*lane, progress, position);
        const float ahead = at - progress;
        if (ahead <= 0.0f || ahead > reach + bumper + 10.0f) continue;
        const vehicle::RacingLine::Place place = lane->PlaceAt(at);
        const engine::Vec3 along = place.direction;
        const engine::Vec3 across = RightOf(along);
        const engine::Vec3 half = other->carTemplate->chassis.halfExtents;
        const engine::Vec3 x = body.Right() * half.x;
        const engine::Vec3 z = body.Forward() * half.z;
        const float lengthReach = std::fabs(glm::dot(x, along)) + std::fabs(glm::dot(z, along));
        const float widthReach = std::fabs(glm::dot(x, across)) + std::fabs(glm::dot(z, across));
        if (std::fabs(place.OffsetOf(position)) >= halfWidth + widthReach) continue;  // beside the lane, not in it
        nearest = std::min(nearest, std::max(0.0f, ahead - bumper - lengthReach));
    }
    return nearest <= reach ? nearest : std::numeric_limits<float>::infinity();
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
    progress = lane->Wrap(Along(*lane, progress, position));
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
    gap = ScanAhead(car, bumper, model.chassis.halfExtents.x, scanDistance);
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
