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
    // The world wakes bodies it rebuilds into the normal sleeping rules; a driven car must never sleep, or the
    // vehicle's impulses would pile up on a body that does not move.
    if (chassis.getActivationState() != DISABLE_DEACTIVATION) chassis.forceActivationState(DISABLE_DEACTIVATION);

    // --- What the last step left ---------------------------------------------------------------------------
    const btMatrix3x3& basis = chassis.getCenterOfMassTransform().getBasis();
    const btVector3 local = basis.transpose() * chassis.getLinearVelocity();
    forwardSpeed = local.z();
    const float planar = std::hypot(local.x(), local.z());
    speed = planar;
    planarSpeed = planar;
    slipAngle = planar > 1.0f ? std::atan2(local.x(), local.z()) : 0.0f;
    drift.Update(slipAngle, planar, vehicle->WheelsOnGround(), dt);

    applied = controls.canControl ? rawInputs.Quantized() : VehicleInputs{};
    const VehicleInputs& in = applied;

    // --- Direction: brake held at a standstill selects reverse, throttle selects forward again ------------
    if (!reverse) {
        if (in.brake > 0.1f && in.throttle < 0.1f && forwardSpeed < 0.5f && planar < 1.0f) {
            standstill += dt;
            if (standstill > 0.2f) reverse = true;
        } else {
            standstill = 0.0f;
        }
    } else {
        standstill = 0.0f;
        if (in.throttle > 0.1f && forwardSpeed > -1.0f) reverse = false;
    }
    const float pedal = reverse ? in.brake : in.throttle;
    float footbrake = reverse ? in.throttle : in.brake;
    if (!controls.canControl) footbrake = 1.0f;  // parked: the car brakes to a stop and holds there

    // --- Drive ------------------------------------------------------------------------------------------------
    // Driven load and wheel count on the ground per axle (front, rear), for the split of the drive.
    float spin = 0.0f;
    std::array<float, 2> axleLoad{};
    std::array<int, 2> axleOnGround{};
    int driven = 0;
    for (int i = 0; i < kWheels; ++i) {
        if (!car->wheels[static_cast<std::size_t>(i)].driven) continue;
        ++driven;
        spin += vehicle->Wheel(i).spin;
        if (vehicle->Wheel(i).grounded) {
            const std::size_t axle = i < 2 ? 0 : 1;
            ++axleOnGround[axle];
            axleLoad[axle] += vehicle->Wheel(i).load;
        }
    }
    if (driven > 0) spin /= static_cast<float>(driven);
    const int drivenOnGround = axleOnGround[0] + axleOnGround[1];
    // A centre differential splits the drive between the axles by the template; one axle alone takes it all.
    const float frontShare = axleOnGround[0] == 0   ? 0.0f
                             : axleOnGround[1] == 0 ? 1.0f
                                                    : car->powertrain.frontDriveShare;
    const std::array<float, 2> axleShare{frontShare, 1.0f - frontShare};

    Powertrain::Step step;
    step.throttle = pedal;
    step.braking = footbrake > 0.1f || in.handbrake > 0.1f;
    step.reverse = reverse;
    step.engineRunning = controls.engineRunning;
    step.forwardSpeed = forwardSpeed;
    step.wheelSpin = spin;
    step.topSpeed = engine::MetresPerSecond(std::max(controls.topSpeedKmh, 1.0f));
    step.dt = dt;
    const float driveForce = powertrain.Update(step);
    const float engineBrake =
        controls.engineRunning && pedal <= 0.0f && !reverse && forwardSpeed > 1.0f ? powertrain.EngineBrakeForce() : 0.0f;

    const float traction = std::clamp(controls.tractionAssistance, 0.0f, 1.0f);
    for (int i = 0; i < kWheels; ++i) {
        const WheelSettings& settings = car->wheels[static_cast<std::size_t>(i)];
        const btWheelInfo& info = vehicle->getWheelInfo(i);
        const DriftVehicle::WheelState& wheel = vehicle->Wheel(i);
        const float radius = std::max(static_cast<float>(info.m_wheelsRadius), 0.05f);
        DriftVehicle::WheelCommand& command = vehicle->commands[static_cast<std::size_t>(i)];
        command = {};
        const float handbrake = settings.handbrake ? in.handbrake : 0.0f;
        if (settings.driven && wheel.grounded && drivenOnGround > 0) {
            // A limited-slip differential on each axle: each driven wheel gets its axle's drive in proportion to its
            // load, so the unloaded inside wheel of a corner does not simply spin away.
            const std::size_t axle = i < 2 ? 0 : 1;
            const float share = axleShare[axle] * (axleLoad[axle] > 1.0f
                                                       ? wheel.load / axleLoad[axle]
                                                       : 1.0f / static_cast<float>(axleOnGround[axle]));
            // Pulling the handbrake declutches its wheels, so the two do not fight.
            float force = driveForce * share * (1.0f - handbrake);
            // Traction assistance takes its share of the force beyond what the tyre can still pass to the road
            // besides its cornering force of the last step.
            const float grip = static_cast<float>(info.m_frictionSlip) * wheel.load;
            const float room = std::sqrt(std::max(0.0f, grip * grip - wheel.sideForce * wheel.sideForce));
            const float excess = std::max(0.0f, std::fabs(force) - room);
            force -= std::copysign(excess * traction, force);
            command.drive = force;
            command.brake += engineBrake * share;
        } else if (settings.driven && !wheel.grounded) {
            command.drive = driveForce / static_cast<float>(std::max(driven, 1));
        }
        command.brake += footbrake * std::max(controls.brakeTorque, 0.0f) / radius;
        command.handbrake = handbrake * car->handbrakeTorque / radius;
    }

    // --- Steering --------------------------------------------------------------------------------------------
    const float maxSteer = car->maxSteerAngle * engine::kDegreesToRadians;
    const float target = WheelAngleFor(in.steer, controls.counterSteerAssist);
    const float maxChange = car->steering.rate * dt;
    steerAngle += std::clamp(target - steerAngle, -maxChange, maxChange);
    for (int i = 0; i < kWheels; ++i)
        vehicle->setSteeringValue(car->wheels[static_cast<std::size_t>(i)].steered ? steerAngle : 0.0f, i);

    const YawAssistSettings& yaw = car->yawAssist;
    vehicle->assist.enabled = controls.counterSteerAssist;
    // The catch starts before the front wheels reach full lock, so it has the angle left to work with.
    vehicle->assist.lockSlip = yaw.catchLockShare * maxSteer;
    vehicle->assist.catchShare = reverse ? 0.0f : 1.0f - std::clamp(pedal / yaw.catchFadeThrottle, 0.0f, 1.0f);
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
