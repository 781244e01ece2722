#include "kits/vehicle/VehicleController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeLocal.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Units.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "kits/vehicle/CarDynamics.h"
#include "kits/vehicle/SurfaceGrip.h"
#include "kits/vehicle/VehicleRaycaster.h"
#include "kits/vehicle/WheelCollider.h"
#include "kits/vehicle/WheelModel.h"

namespace vehicle {
namespace {


engine::Vec3 FromBullet(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

/// The share of its grip the ground under a wheel allows, from what the wheel's own ray hit in the last step:
/// dry when it hit nothing static (in the air, on another car).
float SurfaceUnder(const VehicleRaycaster& rays, const btWheelInfo& wheel) {
    if (!wheel.m_raycastInfo.m_isInContact) return 1.0f;
    const std::optional<float> friction = rays.SurfaceFrictionFrom(wheel.m_raycastInfo.m_hardPointWS);
    return friction ? SurfaceGripShare(*friction) : 1.0f;
}

/// The cars of this runtime that are enabled, in the order they were.
std::vector<engine::Handle<VehicleController>>& EnabledCars() {
    static engine::RuntimeLocal<std::vector<engine::Handle<VehicleController>>> cars;
    return *cars;
}

}  // namespace

struct VehicleController::State {
    std::unique_ptr<CarDynamics> dynamics;
    engine::PhysicsWorld* world = nullptr;  // the world the dynamics were built in
    btRigidBody* chassis = nullptr;
    engine::Handle<engine::RigidBody> body;
    std::uint64_t bodySearchedAt = 0;  // the runtime's structure version when the body was last looked for
    engine::PhysicsWorld* currentWorld = nullptr;             // the runtime's physics world when last looked for
    std::uint64_t worldSearchedAt = ~std::uint64_t{0};        // the runtime's systems version then (none yet)
    std::array<float, CarDynamics::kWheels> appliedRadius{};
    std::array<float, CarDynamics::kWheels> tyreFriction{};  // each wheel's own, as the dynamics were built
    bool reportedNoTemplate = false;

    VehicleInputs applied;
    std::int64_t steps = 0;

    // Without physics the car's motion is read from its pose, step to step.
    bool havePose = false;
    engine::Vec3 lastPosition{0.0f};
    engine::Vec3 poseVelocity{0.0f};
};

VehicleController::VehicleController() : state(std::make_unique<State>()) {}

VehicleController::~VehicleController() { ReleaseDynamics(); }

void VehicleController::OnCreate() {
    if (!carTemplate) return;  // a scripted stand-in in a logic test; a real car without one is reported when it would drive
    if (!(maxspeed > 0.0f)) maxspeed = carTemplate->topSpeed;
    if (!(tractionHelperStrength > 0.0f)) tractionHelperStrength = carTemplate->tractionAssistance;
    if (!(brakeTorque > 0.0f)) brakeTorque = carTemplate->brakeTorque;
}

const std::vector<engine::Handle<VehicleController>>& VehicleController::Enabled() { return EnabledCars(); }

void VehicleController::OnEnable() {
    EnabledCars().emplace_back(this);
    state->havePose = false;
    state->steps = 0;
}

void VehicleController::OnDisable() {
    const engine::Handle<VehicleController> self(this);
    std::erase_if(EnabledCars(), [&](const engine::Handle<VehicleController>& car) { return car == self || !car.Alive(); });
    ReleaseDynamics();
    state->havePose = false;
    state->poseVelocity = engine::Vec3(0.0f);
    state->applied = {};
}

void VehicleController::OnDestroy() { ReleaseDynamics(); }

void VehicleController::EnsureDynamics() {
    // The physics world is looked for again only after a system came or went.
    const engine::Runtime& runtime = Object().OwnerScene().OwnerRuntime();
    if (runtime.SystemsVersion() != state->worldSearchedAt) {
        state->currentWorld = runtime.FindSystem<engine::PhysicsWorld>();
        state->worldSearchedAt = runtime.SystemsVersion();
    }
    engine::PhysicsWorld* world = state->currentWorld;
    // The body the dynamics were built on is still the first one on the object while it lives and no component
    // was added since, so the object is searched again only then.
    const std::uint64_t version = runtime.StructureVersion();
    engine::RigidBody* body = state->dynamics && version == state->bodySearchedAt ? state->body.Get() : nullptr;
    if (!body) {
        body = Object().FindComponent<engine::RigidBody>();
        state->bodySearchedAt = version;
    }
    btRigidBody* native = body && body->IsActiveAndEnabled() ? body->Native() : nullptr;
    if (state->dynamics && (native != state->chassis || world != state->world || !state->body.Alive())) ReleaseDynamics();
    if (state->dynamics || !native || !world) return;
    if (!carTemplate || carTemplate->wheels.size() != static_cast<std::size_t>(CarDynamics::kWheels)) {
        if (!state->reportedNoTemplate)
            engine::Log::Error("vehicle", "The car " + Object().Name() + " has no usable car template and cannot drive");
        state->reportedNoTemplate = true;
        return;
    }

    // The springs hang from the body's centre-of-mass frame: the wheel centre at rest, raised by the rest length.
    world->Synchronize();
    std::array<btVector3, CarDynamics::kWheels> points;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const engine::Vec3 p = carTemplate->wheels[i].position - body->centerOfMassOffset +
                               engine::Vec3(0.0f, carTemplate->suspension.restLength, 0.0f);
        points[i] = btVector3(p.x, p.y, p.z);
    }
    state->dynamics = std::make_unique<CarDynamics>(world->Native(), *native, carTemplate, points);
    state->world = world;
    state->chassis = native;
    state->body = engine::Handle<engine::RigidBody>(body);
    state->appliedRadius.fill(carTemplate->wheelRadius);
    for (int i = 0; i < CarDynamics::kWheels; ++i)
        state->tyreFriction[static_cast<std::size_t>(i)] = state->dynamics->Vehicle().getWheelInfo(i).m_frictionSlip;
}

void VehicleController::ReleaseDynamics() {
    if (!state || !state->dynamics) return;
    if (engine::PhysicsWorld::Current() != state->world) state->dynamics->ForgetWorld();
    state->dynamics.reset();
    state->world = nullptr;
    state->chassis = nullptr;
    state->body.Reset();
}

void VehicleController::OnFixedStep() {
    EnsureDynamics();
    OnDriveStep.Raise(*this);
    OnInputsReady.Raise(*this);

    const float dt = engine::Time::kFixedDelta;
    if (CarDynamics* dynamics = state->dynamics.get()) {
        const VehicleRaycaster& rays = dynamics->Raycaster();
        for (int i = 0; i < CarDynamics::kWheels; ++i) {
            const WheelCollider* wheel = wheels[static_cast<std::size_t>(i)].Get();
            const float radius = wheel ? wheel->radius : carTemplate->wheelRadius;
            if (radius != state->appliedRadius[static_cast<std::size_t>(i)]) {
                dynamics->SetWheelRadius(i, radius);
                state->appliedRadius[static_cast<std::size_t>(i)] = radius;
            }
            // The road the wheel stood on in the last step shares out its tyre's grip for the next one.
            btWheelInfo& info = dynamics->Vehicle().getWheelInfo(i);
            info.m_frictionSlip = state->tyreFriction[static_cast<std::size_t>(i)] * SurfaceUnder(rays, info);
        }
        CarDynamics::Controls controls;
        controls.canControl = canControl;
        controls.engineRunning = engineRunning;
        controls.counterSteerAssist = counterSteerAssist;
        controls.topSpeedKmh = maxspeed;
        controls.tractionAssistance = tractionHelperStrength;
        controls.brakeTorque = brakeTorque;
        dynamics->Step(inputs, controls, dt);
        state->applied = dynamics->AppliedInputs();
        ++state->steps;
        UpdateWheels();
        return;
    }

    const engine::Vec3 position = Object().Position();
    if (state->havePose) state->poseVelocity = (position - state->lastPosition) / dt;
    state->lastPosition = position;
    state->havePose = true;
    state->applied = canControl ? inputs.Quantized() : VehicleInputs{};
}

void VehicleController::UpdateWheels() {
    CarDynamics& dynamics = *state->dynamics;
    const float dt = engine::Time::kFixedDelta;
    for (int i = 0; i < CarDynamics::kWheels; ++i) {
        WheelCollider* wheel = wheels[static_cast<std::size_t>(i)].Get();
        if (!wheel) continue;
        const DriftVehicle::WheelState& w = dynamics.Wheel(i);
        const btWheelInfo& info = dynamics.Vehicle().getWheelInfo(i);
        wheel->grounded = w.grounded;
        wheel->load = w.load;
        wheel->skid = w.skid;
        wheel->steerAngle = static_cast<float>(info.m_steering);
        wheel->suspensionLength = static_cast<float>(info.m_raycastInfo.m_suspensionLength);
        wheel->contactPoint = FromBullet(info.m_raycastInfo.m_contactPointWS);
        if (!w.locked) {
            const float radius = std::max(wheel->radius, 0.05f);
            float spin = wheel->spinAngle + (w.forwardSpeed + w.spin) / radius * dt;
            // Rolling forwards past a whole turn, the turn comes off exactly as fmod would take it.
            if (spin >= engine::kTwoPi && spin < 2.0f * engine::kTwoPi) {
                spin -= engine::kTwoPi;
            } else if (!(spin >= 0.0f && spin < engine::kTwoPi)) {
                spin = std::fmod(spin, engine::kTwoPi);
                if (spin < 0.0f) spin += engine::kTwoPi;
            }
            wheel->spinAngle = spin;
        }
    }
}

void VehicleController::OnBeforeDraw() {
    if (state->dynamics) PoseWheelObjects();
}

void VehicleController::PoseWheelObjects() {
    if (!carTemplate || carTemplate->wheels.size() != static_cast<std::size_t>(CarDynamics::kWheels)) return;
    for (int i = 0; i < CarDynamics::kWheels; ++i) {
        WheelCollider* wheel = wheels[static_cast<std::size_t>(i)].Get();
        if (!wheel) continue;
        const WheelSettings& settings = carTemplate->wheels[static_cast<std::size_t>(i)];
        // The wheel centre rides up as the spring compresses from its rest length.
        const float rise = carTemplate->suspension.restLength - wheel->suspensionLength;
        // Unsteered (the rear wheels, and the front ones on a straight) the wheel only rolls.
        const engine::Quat rolled = glm::angleAxis(wheel->spinAngle, engine::kRight);
        wheel->Object().SetLocalPose(settings.position + engine::Vec3(0.0f, rise, 0.0f),
                                     wheel->steerAngle != 0.0f ? glm::angleAxis(wheel->steerAngle, engine::kUp) * rolled : rolled);
    }
}

float VehicleController::SpeedKmh() const {
    // Along the road only: the vehicle's spring impulses leave the body a small upward speed after every step.
    if (state->dynamics) {
        const btVector3 local = state->chassis->getCenterOfMassTransform().getBasis().transpose() *
                                state->chassis->getLinearVelocity();
        return engine::Kmh(std::hypot(static_cast<float>(local.x()), static_cast<float>(local.z())));
    }
    return engine::Kmh(glm::length(state->poseVelocity));
}

bool VehicleController::IsDrifting() const { return state->dynamics && state->dynamics->Drifting(); }

float VehicleController::SlipAngle() const {
    engine::Vec3 local;
    if (state->dynamics) {
        const btMatrix3x3& basis = state->chassis->getCenterOfMassTransform().getBasis();
        local = FromBullet(basis.transpose() * state->chassis->getLinearVelocity());
    } else {
        local = glm::inverse(Object().Rotation()) * state->poseVelocity;
    }
    if (std::hypot(local.x, local.z) < 1.0f) return 0.0f;
    return std::atan2(local.x, local.z);
}

float VehicleController::EngineRpm() const {
    if (state->dynamics) return state->dynamics->Rpm();
    return carTemplate && engineRunning ? carTemplate->powertrain.idleRpm : 0.0f;
}

int VehicleController::Gear() const { return state->dynamics ? state->dynamics->Gear() : 1; }

int VehicleController::WheelsOnGround() const { return state->dynamics ? state->dynamics->WheelsOnGround() : 0; }

float VehicleController::SteerAngle() const { return state->dynamics ? state->dynamics->SteerAngle() : 0.0f; }

void VehicleController::ReplaceWheelModels(std::shared_ptr<const WheelModel> model) {
    if (!model) {
        engine::Log::Warning("vehicle", "No wheel model to fit to " + Object().Name());
        return;
    }
    if (const std::string problem = model->FirstProblem(); !problem.empty()) {
        engine::Log::Warning("vehicle", "Wheel model " + model->name + " cannot be fitted: " + problem);
        return;
    }
    for (const auto& handle : wheels) {
        if (WheelCollider* wheel = handle.Get()) {
            wheel->model = model;
            wheel->radius = model->radius;
            wheel->width = model->width;
        }
    }
}

VehicleInputs VehicleController::AppliedInputs() const { return state->applied; }

std::int64_t VehicleController::DrivenSteps() const { return state->steps; }

VehicleState VehicleController::CaptureState() const {
    VehicleState captured;
    captured.position = Object().Position();
    captured.rotation = Object().Rotation();
    if (const engine::RigidBody* body = state->body.Get()) {
        captured.linearVelocity = body->LinearVelocity();
        captured.angularVelocity = body->AngularVelocity();
    }
    if (state->dynamics) captured.dynamics = state->dynamics->Save();
    return captured;
}

void VehicleController::RestoreState(const VehicleState& restored) {
    engine::RigidBody* body = state->body.Get();
    if (!body) body = Object().FindComponent<engine::RigidBody>();
    if (body) {
        body->Teleport(restored.position, restored.rotation);
        body->SetLinearVelocity(restored.linearVelocity);
        body->SetAngularVelocity(restored.angularVelocity);
    } else {
        Object().SetPose(restored.position, restored.rotation);
    }
    if (state->dynamics) state->dynamics->Restore(restored.dynamics);
    state->havePose = false;
}

CarDynamics* VehicleController::Dynamics() { return state->dynamics.get(); }
const CarDynamics* VehicleController::Dynamics() const { return state->dynamics.get(); }

}  // namespace vehicle
