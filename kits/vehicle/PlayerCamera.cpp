#include "kits/vehicle/PlayerCamera.h"

#include <cmath>

#include "engine/core/Instance.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Units.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"

namespace vehicle {
namespace {

engine::InstanceCache<PlayerCamera> active;

engine::Quat LookRotation(engine::Vec3 direction, engine::Vec3 up = engine::kUp) {
    if (glm::length(direction) < 1e-4f) return engine::IdentityRotation();
    direction = glm::normalize(direction);
    if (std::fabs(glm::dot(direction, glm::normalize(up))) > 0.999f) up = engine::kForward;
    return glm::quatLookAtLH(direction, up);
}

engine::Vec3 Flat(engine::Vec3 v) { return {v.x, 0.0f, v.z}; }

CameraMode NextMode(CameraMode mode) {
    switch (mode) {
        case CameraMode::Chase: return CameraMode::Orbit;
        case CameraMode::Orbit: return CameraMode::TopDown;
        case CameraMode::TopDown: return CameraMode::Fixed;
        case CameraMode::Fixed: return CameraMode::Chase;
    }
    return CameraMode::Chase;
}

}  // namespace

PlayerCamera* PlayerCamera::Active() { return active.Get(); }

void PlayerCamera::OnEnable() {
    active.Set(this);
    snap = true;
}

void PlayerCamera::SetMode(CameraMode newMode) {
    mode = newMode;
    snap = true;
}

VehicleController* PlayerCamera::Followed() const {
    if (target) return target.Get();
    return VehicleSpawner::PlayerVehicle();
}

void PlayerCamera::OnLateFrame() {
    const float dt = engine::Time::Delta();
    if (autoChangeCamera && dt > 0.0f) {
        autoChangeTimer -= dt;
        if (autoChangeTimer <= 0.0f) {
            SetMode(NextMode(mode));
            autoChangeTimer = autoChangeInterval;
        }
    }
    // On the intro rig the rig's animation owns the pose; the first frame after it lets go starts from there.
    if (Object().Parent()) {
        snap = false;
        return;
    }
    if (const VehicleController* car = Followed()) Follow(*car, dt);
}

void PlayerCamera::Follow(const VehicleController& car, float dt) {
    engine::SceneObject& self = Object();
    // The car as it is drawn this frame, blended between fixed steps, so it sits still in the view at any frame rate.
    const engine::SceneObject& body = car.Object();
    const engine::Vec3 carPosition = body.DrawnPosition();
    const engine::Vec3 focus = carPosition + engine::Vec3(0.0f, 1.0f, 0.0f);
    const float blend = snap ? 1.0f : 1.0f - std::exp(-stiffness * std::max(dt, 0.0f));

    // Where the car travels: its nose at low speed, its path once it moves, so the camera swings out in a drift.
    const engine::Vec3 nose = Flat(body.DrawnRotation() * engine::kForward);
    engine::Vec3 heading = glm::length(nose) > 1e-3f ? glm::normalize(nose) : engine::kForward;
    const float speed = engine::MetresPerSecond(car.SpeedKmh());
    if (speed > 3.0f) {
        const float slip = car.SlipAngle();
        heading = glm::angleAxis(slip * 0.6f, engine::kUp) * heading;
    }
    const engine::Vec3 mixed = glm::mix(travel, heading, blend);
    travel = snap || glm::length(mixed) < 1e-3f ? heading : glm::normalize(mixed);

    engine::Vec3 wanted = self.Position();
    engine::Quat look;
    switch (mode) {
        case CameraMode::Fixed:
            look = LookRotation(focus - wanted);
            break;
        case CameraMode::Chase:
            wanted = carPosition - travel * chaseDistance + engine::Vec3(0.0f, chaseHeight, 0.0f);
            look = LookRotation(focus - wanted);
            break;
        case CameraMode::Orbit:
            orbitAngle += orbitSpeed * std::max(dt, 0.0f);
            wanted = carPosition + engine::Vec3(std::sin(orbitAngle), 0.0f, std::cos(orbitAngle)) * orbitRadius +
                     engine::Vec3(0.0f, chaseHeight, 0.0f);
            look = LookRotation(focus - wanted);
            break;
        case CameraMode::TopDown:
            wanted = carPosition + engine::Vec3(0.0f, topDownHeight, 0.0f);
            look = LookRotation(carPosition - wanted, travel);
            break;
    }
    if (mode == CameraMode::Fixed) {
        self.SetRotation(snap ? look : glm::slerp(self.Rotation(), look, blend));
    } else {
        const engine::Vec3 position = snap ? wanted : glm::mix(self.Position(), wanted, blend);
        self.SetPosition(position);
        // The view is aimed from where the camera now is, so the car stays centred while the position eases.
        const engine::Quat aim = mode == CameraMode::TopDown ? look : LookRotation(focus - position);
        self.SetRotation(snap ? aim : glm::slerp(self.Rotation(), aim, std::min(1.0f, blend * 2.0f)));
    }
    snap = false;
}

}  // namespace vehicle
