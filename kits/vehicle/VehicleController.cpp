#include "kits/vehicle/VehicleController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "kits/vehicle/DriftDetector.h"
#include "kits/vehicle/WheelCollider.h"

namespace vehicle {

struct VehicleController::State {
    DriftDetector drift;
    bool havePose = false;
    engine::Vec3 lastPosition{0.0f};
    engine::Vec3 velocity{0.0f};  // (m/s) world
    float rpm = 0.0f;
    int gear = 1;
    int wheelsOnGround = 0;
};

VehicleController::VehicleController() : state(std::make_unique<State>()) {}
VehicleController::~VehicleController() = default;

void VehicleController::OnCreate() {
    if (carTemplate) {
        if (maxspeed <= 0.0f) maxspeed = carTemplate->topSpeed;
        if (tractionHelperStrength <= 0.0f) tractionHelperStrength = carTemplate->tractionAssistance;
        if (brakeTorque <= 0.0f) brakeTorque = carTemplate->brakeTorque;
        state->drift.thresholds = DriftThresholds::ForSlipAngleDegrees(carTemplate->driftSlipAngle);
        state->rpm = carTemplate->powertrain.idleRpm;
    }
}

void VehicleController::OnFixedStep() {
    // Without a simulated body the car's motion is read from its pose, step to step.
    const engine::Vec3 position = Object().Position();
    if (state->havePose) state->velocity = (position - state->lastPosition) / engine::Time::kFixedDelta;
    state->lastPosition = position;
    state->havePose = true;
    state->wheelsOnGround = 0;
    for (const auto& wheel : wheels)
        if (wheel && wheel->grounded) ++state->wheelsOnGround;
    state->drift.Update(SlipAngle(), glm::length(state->velocity), state->wheelsOnGround, engine::Time::kFixedDelta);
}

void VehicleController::OnDisable() {
    state->havePose = false;
    state->velocity = engine::Vec3(0.0f);
    state->drift.Reset();
}

float VehicleController::SpeedKmh() const { return glm::length(state->velocity) * 3.6f; }

bool VehicleController::IsDrifting() const { return state->drift.Drifting(); }

float VehicleController::SlipAngle() const {
    const engine::Vec3 local = glm::inverse(Object().Rotation()) * state->velocity;
    if (std::hypot(local.x, local.z) < 0.5f) return 0.0f;
    return std::atan2(local.x, std::fabs(local.z));
}

float VehicleController::EngineRpm() const { return state->rpm; }

int VehicleController::Gear() const { return state->gear; }

int VehicleController::WheelsOnGround() const { return state->wheelsOnGround; }

}  // namespace vehicle
