#include "kits/vehicle/CarDynamics.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Math.h"
#include "engine/core/Units.h"
#include "kits/vehicle/VehicleRaycaster.h"

namespace vehicle {
namespace {

/// (N) the drive force with traction assistance (0..1) taking its share of what lies beyond the tyre's grip (N)
/// left besides its cornering force of the last step (sideForce, N).
float TractionAssisted(float force, float grip, float sideForce, float tractionAssistance) {
    const float traction = std::clamp(tractionAssistance, 0.0f, 1.0f);
    const float room = std::sqrt(std::max(0.0f, grip * grip - sideForce * sideForce));
    const float excess = std::max(0.0f, std::fabs(force) - room);
    return force - std::copysign(excess * traction, force);
}

}  // namespace

CarDynamics::CarDynamics(btDynamicsWorld& world, btRigidBody& chassis, std::shared_ptr<const CarTemplate> carTemplate,
                         const std::array<btVector3, kWheels>& connectionPoints)
    : world(world),
      chassis(chassis),
      car(std::move(carTemplate)),
      raycaster(std::make_unique<VehicleRaycaster>(world, chassis)),
      vehicle(std::make_unique<DriftVehicle>(chassis, *raycaster, *car, connectionPoints)),
      powertrain(car->powertrain, car->wheelRadius) {
    drift.thresholds = DriftThresholds::ForSlipAngleDegrees(car->driftSlipAngle);
    chassis.forceActivationState(DISABLE_DEACTIVATION);
    world.addAction(vehicle.get());
}

CarDynamics::~CarDynamics() {
    if (worldAlive) world.removeAction(vehicle.get());
}

void CarDynamics::SetWheelRadius(int wheel, float radius) {
    if (wheel < 0 || wheel >= kWheels || !(radius > 0.05f)) return;
    vehicle->getWheelInfo(wheel).m_wheelsRadius = radius;
}

float CarDynamics::SuspensionLength(int index) const {
    return vehicle->getWheelInfo(index).m_raycastInfo.m_suspensionLength;
}

void CarDynamics::Step(const VehicleInputs& rawInputs, const Controls& controls, float dt) {
    KeepAwake();
    ReadMotion(dt);
    applied = controls.canControl ? rawInputs.Quantized() : VehicleInputs{};
    ChooseDirection(applied, dt);
    const Pedals pedals = PedalsFor(applied, controls.canControl);
    const DriveSplit split = SplitDrive();
    const Drive drive = UpdatePowertrain(pedals, applied.handbrake, controls, split.meanSpin, dt);
    for (int i = 0; i < kWheels; ++i)
        vehicle->commands[static_cast<std::size_t>(i)] =
            WheelCommandFor(i, drive, split, pedals.footbrake, applied.handbrake, controls);
    Steer(applied.steer, controls.counterSteerAssist, dt);
    CommandAssist(pedals.drive, controls.counterSteerAssist);
}

void CarDynamics::KeepAwake() {
    // The world wakes bodies it rebuilds into the normal sleeping rules; a driven car must never sleep, or the
    // vehicle's impulses would pile up on a body that does not move.
    if (chassis.getActivationState() != DISABLE_DEACTIVATION) chassis.forceActivationState(DISABLE_DEACTIVATION);
}

void CarDynamics::ReadMotion(float dt) {
    const btMatrix3x3& basis = chassis.getCenterOfMassTransform().getBasis();
    const btVector3 local = basis.transpose() * chassis.getLinearVelocity();
    forwardSpeed = local.z();
    const float planar = std::hypot(local.x(), local.z());
    speed = planar;
    planarSpeed = planar;
    slipAngle = planar > 1.0f ? std::atan2(local.x(), local.z()) : 0.0f;
    drift.Update(slipAngle, planar, vehicle->WheelsOnGround(), dt);
}

void CarDynamics::ChooseDirection(const VehicleInputs& in, float dt) {
    // The brake held at a standstill selects reverse; the throttle selects forward again.
    if (!reverse) {
        if (in.brake > 0.1f && in.throttle < 0.1f && forwardSpeed < 0.5f && planarSpeed < 1.0f) {
            standstill += dt;
            if (standstill > 0.2f) reverse = true;
        } else {
            standstill = 0.0f;
        }
    } else {
        standstill = 0.0f;
        if (in.throttle > 0.1f && forwardSpeed > -1.0f) reverse = false;
    }
}

CarDynamics::Pedals CarDynamics::PedalsFor(const VehicleInputs& in, bool canControl) const {
    Pedals pedals;
    pedals.drive = reverse ? in.brake : in.throttle;
    pedals.footbrake = reverse ? in.throttle : in.brake;
    if (!canControl) pedals.footbrake = 1.0f;  // parked: the car brakes to a stop and holds there
    return pedals;
}

CarDynamics::DriveSplit CarDynamics::SplitDrive() const {
    DriveSplit split;
    for (int i = 0; i < kWheels; ++i) {
        if (!car->wheels[static_cast<std::size_t>(i)].driven) continue;
        ++split.driven;
        split.meanSpin += vehicle->Wheel(i).spin;
        if (vehicle->Wheel(i).grounded) {
            const std::size_t axle = i < 2 ? 0 : 1;
            ++split.axleOnGround[axle];
            split.axleLoad[axle] += vehicle->Wheel(i).load;
        }
    }
    if (split.driven > 0) split.meanSpin /= static_cast<float>(split.driven);
    // A centre differential splits the drive between the axles by the template; one axle alone takes it all.
    const float frontShare = split.axleOnGround[0] == 0   ? 0.0f
                             : split.axleOnGround[1] == 0 ? 1.0f
                                                          : car->powertrain.frontDriveShare;
    split.axleShare = {frontShare, 1.0f - frontShare};
    return split;
}

float CarDynamics::DriveSplit::ShareOf(int wheel, float load) const {
    // A limited-slip differential on each axle: each driven wheel gets its axle's drive in proportion to its load,
    // so the unloaded inside wheel of a corner does not simply spin away.
    const std::size_t axle = wheel < 2 ? 0 : 1;
    return axleShare[axle] *
           (axleLoad[axle] > 1.0f ? load / axleLoad[axle] : 1.0f / static_cast<float>(axleOnGround[axle]));
}

CarDynamics::Drive CarDynamics::UpdatePowertrain(const Pedals& pedals, float handbrake, const Controls& controls,
                                                 float wheelSpin, float dt) {
    Powertrain::Step step;
    step.throttle = pedals.drive;
    step.braking = pedals.footbrake > 0.1f || handbrake > 0.1f;
    step.reverse = reverse;
    step.engineRunning = controls.engineRunning;
    step.forwardSpeed = forwardSpeed;
    step.wheelSpin = wheelSpin;
    step.topSpeed = engine::MetresPerSecond(std::max(controls.topSpeedKmh, 1.0f));
    step.dt = dt;
    Drive drive;
    drive.force = powertrain.Update(step);
    drive.engineBrake = controls.engineRunning && pedals.drive <= 0.0f && !reverse && forwardSpeed > 1.0f
                            ? powertrain.EngineBrakeForce()
                            : 0.0f;
    return drive;
}

DriftVehicle::WheelCommand CarDynamics::WheelCommandFor(int index, const Drive& drive, const DriveSplit& split,
                                                        float footbrake, float handbrakeInput,
                                                        const Controls& controls) const {
    const WheelSettings& settings = car->wheels[static_cast<std::size_t>(index)];
    const btWheelInfo& info = vehicle->getWheelInfo(index);
    const DriftVehicle::WheelState& wheel = vehicle->Wheel(index);
    const float radius = std::max(static_cast<float>(info.m_wheelsRadius), 0.05f);
    DriftVehicle::WheelCommand command;
    const float handbrake = settings.handbrake ? handbrakeInput : 0.0f;
    if (settings.driven && wheel.grounded && split.DrivenOnGround() > 0) {
        const float share = split.ShareOf(index, wheel.load);
        // Pulling the handbrake declutches its wheels, so the two do not fight.
        const float force = drive.force * share * (1.0f - handbrake);
        const float grip = static_cast<float>(info.m_frictionSlip) * wheel.load;
        command.drive = TractionAssisted(force, grip, wheel.sideForce, controls.tractionAssistance);
        command.brake += drive.engineBrake * share;
    } else if (settings.driven && !wheel.grounded) {
        command.drive = drive.force / static_cast<float>(std::max(split.driven, 1));
    }
    command.brake += footbrake * std::max(controls.brakeTorque, 0.0f) / radius;
    command.handbrake = handbrake * car->handbrakeTorque / radius;
    return command;
}

void CarDynamics::Steer(float steer, bool counterSteerAssist, float dt) {
    const float target = WheelAngleFor(steer, counterSteerAssist);
    const float maxChange = car->steering.rate * dt;
    steerAngle += std::clamp(target - steerAngle, -maxChange, maxChange);
    for (int i = 0; i < kWheels; ++i)
        vehicle->setSteeringValue(car->wheels[static_cast<std::size_t>(i)].steered ? steerAngle : 0.0f, i);
}

void CarDynamics::CommandAssist(float drivePedal, bool counterSteerAssist) {
    const YawAssistSettings& yaw = car->yawAssist;
    const float maxSteer = car->maxSteerAngle * engine::kDegreesToRadians;
    vehicle->assist.enabled = counterSteerAssist;
    // The catch starts before the front wheels reach full lock, so it has the angle left to work with.
    vehicle->assist.lockSlip = yaw.catchLockShare * maxSteer;
    vehicle->assist.catchShare = reverse ? 0.0f : 1.0f - std::clamp(drivePedal / yaw.catchFadeThrottle, 0.0f, 1.0f);
}

float CarDynamics::LockShare() const {
    // Less lock at speed keeps a straight line calm; a slide gets the full lock back for counter-steering.
    const SteeringSettings& steering = car->steering;
    const float slide = steering.slide.Share(slipAngle, planarSpeed);
    const float speedCut = glm::smoothstep(steering.lockCutFrom, steering.lockCutFull, std::fabs(forwardSpeed));
    const float speedLock = 1.0f - steering.lockCutAtSpeed * speedCut;
    return speedLock + (1.0f - speedLock) * slide;
}

float CarDynamics::AssistAngle() const {
    // The assist turns the front wheels into the slide, towards where the car is going.
    if (forwardSpeed <= 0.0f) return 0.0f;
    return car->steering.counterSteerGain * slipAngle * car->steering.slide.Share(slipAngle, planarSpeed);
}

float CarDynamics::WheelAngleFor(float steer, bool counterSteerAssist) const {
    // The assist only moves where the wheels rest; the input turns them from there to either lock, so it always
    // adds to the assist and full input reaches full lock whichever way the car slides.
    const float lock = car->maxSteerAngle * engine::kDegreesToRadians * LockShare();
    const float centre = counterSteerAssist ? std::clamp(AssistAngle(), -lock, lock) : 0.0f;
    const float input = std::clamp(steer, -1.0f, 1.0f);
    return centre + input * (input >= 0.0f ? lock - centre : lock + centre);
}

float CarDynamics::SteerInputFor(float wheelAngle, bool counterSteerAssist) const {
    const float lock = car->maxSteerAngle * engine::kDegreesToRadians * LockShare();
    const float centre = counterSteerAssist ? std::clamp(AssistAngle(), -lock, lock) : 0.0f;
    const float wanted = std::clamp(wheelAngle, -lock, lock) - centre;
    // How far the input may turn the wheels from where the assist rests them, on the side asked for.
    const float room = wanted >= 0.0f ? lock - centre : lock + centre;
    if (room < 1e-4f) return wanted > 0.0f ? 1.0f : (wanted < 0.0f ? -1.0f : 0.0f);
    return std::clamp(wanted / room, -1.0f, 1.0f);
}

CarDynamics::Snapshot CarDynamics::Save() const {
    Snapshot snapshot;
    snapshot.powertrain = powertrain.Save();
    snapshot.drift = drift.Save();
    snapshot.steerAngle = steerAngle;
    snapshot.reverse = reverse;
    snapshot.standstill = standstill;
    for (int i = 0; i < kWheels; ++i) snapshot.wheelSpin[static_cast<std::size_t>(i)] = vehicle->Wheel(i).spin;
    return snapshot;
}

void CarDynamics::Restore(const Snapshot& snapshot) {
    powertrain.Restore(snapshot.powertrain);
    drift.Restore(snapshot.drift);
    steerAngle = snapshot.steerAngle;
    reverse = snapshot.reverse;
    standstill = snapshot.standstill;
    for (int i = 0; i < kWheels; ++i) vehicle->SetWheelSpin(i, snapshot.wheelSpin[static_cast<std::size_t>(i)]);
}

}  // namespace vehicle
