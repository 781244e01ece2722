#include "kits/vehicle/DriftVehicle.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Math.h"
#include "engine/core/Units.h"

namespace vehicle {
namespace {

constexpr float kAirDensity = 1.2f;  // (kg/m³)
constexpr float kGravity = 9.81f;

btRaycastVehicle::btVehicleTuning TuningFor(const CarTemplate& car) {
    // Bullet's springs and dampers are per kilogram of chassis; the template's are per wheel in N/m and N·s/m.
    btRaycastVehicle::btVehicleTuning tuning;
    const float mass = car.chassis.mass;
    tuning.m_suspensionStiffness = car.suspension.stiffness / mass;
    tuning.m_suspensionCompression = car.suspension.compressionDamping / mass;
    tuning.m_suspensionDamping = car.suspension.reboundDamping / mass;
    tuning.m_maxSuspensionTravelCm = car.suspension.travel * 100.0f;
    tuning.m_frictionSlip = car.tyres.front.friction;
    tuning.m_maxSuspensionForce = mass * kGravity * 6.0f;
    return tuning;
}

}  // namespace

DriftVehicle::DriftVehicle(btRigidBody& chassis, btVehicleRaycaster& raycaster, const CarTemplate& car,
                           const std::array<btVector3, kWheels>& connectionPoints)
    : btRaycastVehicle(TuningFor(car), &chassis, &raycaster),
      tyres(car.tyres),
      yawAssist(car.yawAssist),
      antiLockShare(car.antiLockShare),
      dragArea(car.chassis.dragArea) {
    // The engine's axes: +X right, +Y up, +Z forward.
    setCoordinateSystem(0, 1, 2);
    btVehicleTuning tuning = TuningFor(car);
    for (int i = 0; i < kWheels; ++i) {
        // Wheels come front left, front right, rear left, rear right; the axle decides the tyre.
        const bool front = i < 2;
        tuning.m_frictionSlip = tyres.OfWheel(static_cast<std::size_t>(i)).friction;
        // Hanging down along -Y, turning about +X: a positive engine force drives along +Z.
        btWheelInfo& wheel = addWheel(connectionPoints[static_cast<std::size_t>(i)], btVector3(0, -1, 0),
                                      btVector3(1, 0, 0), car.suspension.restLength, car.wheelRadius, tuning, front);
        wheel.m_rollInfluence = car.tyres.rollInfluence;
    }
    resetSuspension();
}

int DriftVehicle::WheelsOnGround() const {
    int count = 0;
    for (const WheelState& state : states)
        if (state.grounded) ++count;
    return count;
}

void DriftVehicle::updateAction(btCollisionWorld* /*world*/, btScalar step) {
    updateVehicle(step);
    ApplyDrag(step);
    ApplyYawAssist(step);
}

void DriftVehicle::updateFriction(btScalar dt) {
    btRigidBody& body = *getRigidBody();
    const btVector3 com = body.getCenterOfMassPosition();
    const btVector3 chassisUp = body.getCenterOfMassTransform().getBasis().getColumn(1);
    // Slip angles and side forces come from the body's motion at the start of the step and are applied together
    // after, so no wheel sees another's side force of this step and the left and right of an axle stay alike.
    const btVector3 linear = body.getLinearVelocity();
    const btVector3 angular = body.getAngularVelocity();
    struct SideImpulse {
        btVector3 impulse{0, 0, 0}, at{0, 0, 0};
    };
    std::array<SideImpulse, kWheels> sideImpulses{};

    for (int i = 0; i < kWheels; ++i) {
        btWheelInfo& wheel = m_wheelInfo[i];
        WheelState& state = states[static_cast<std::size_t>(i)];
        const WheelCommand& command = commands[static_cast<std::size_t>(i)];
        const TyreSettings& tyre = tyres.OfWheel(static_cast<std::size_t>(i));
        const GripCurve& grip = tyre.grip;
        const WheelSpinSettings& spin = tyres.spin;
        state.grounded = wheel.m_raycastInfo.m_isInContact;
        state.locked = false;
        if (!state.grounded) {
            state.load = 0.0f;
            state.sideForce = 0.0f;
            state.skid = 0.0f;
            state.slipAngle = 0.0f;
            state.lateralForce = 0.0f;
            // A wheel in the air spins up freely under power and winds down without it.
            state.spin = command.drive != 0.0f ? std::min(state.spin + spin.airBuildRate * dt, spin.airMaxSpin)
                                               : state.spin * (1.0f - spin.airDecayRate * dt);
            continue;
        }

        const btVector3 normal = wheel.m_raycastInfo.m_contactNormalWS;
        // Bullet keeps the axle of the unsteered wheel; the steering turns it about the spring's axis.
        const btVector3 springUp = -wheel.m_raycastInfo.m_wheelDirectionWS;
        btVector3 side = wheel.m_steering != 0.0f
                             ? btMatrix3x3(btQuaternion(springUp, wheel.m_steering)) * wheel.m_raycastInfo.m_wheelAxleWS
                             : wheel.m_raycastInfo.m_wheelAxleWS;
        side -= normal * side.dot(normal);
        if (side.length2() < 1e-6f) continue;
        side.normalize();
        const btVector3 forward = side.cross(normal);
        const btVector3 point = wheel.m_raycastInfo.m_contactPointWS;
        const btVector3 rel = point - com;
        const btVector3 velocity = linear + angular.cross(rel);
        const float vForward = forward.dot(velocity);
        const float vSide = side.dot(velocity);

        const float load = std::clamp(static_cast<float>(wheel.m_wheelsSuspensionForce), 0.0f,
                                      static_cast<float>(wheel.m_maxSuspensionForce));
        const float slipAngle = std::atan2(vSide, std::max(std::fabs(vForward), grip.minRollingSpeed));
        const float slip = std::fabs(slipAngle);
        // The tread deforms before it grips a new line: the side force follows what the tyre would give now over the
        // relaxation length, so side forces build (and fade) over distance rather than at once.
        const float rolled = std::max(std::hypot(vForward, vSide), grip.minRollingSpeed) * dt;
        const float follow = 1.0f - std::exp(-rolled / grip.relaxationLength);
        float radius = wheel.m_frictionSlip * load;  // (N) the friction circle

        // Brakes can at most stop the contact point this step; the footbrake's anti-lock keeps it within grip.
        const float forwardMass = 1.0f / body.computeImpulseDenominator(point, forward);
        // Drive and brakes act wheel by wheel, each against the motion the wheels before it left, so four brakes do
        // not each stop the whole car.
        const float stopForce = forward.dot(body.getVelocityInLocalPoint(rel)) * forwardMass / dt;
        const float footbrake = std::min(command.brake, antiLockShare * radius);
        const float brakeCap = footbrake + command.handbrake;
        // Every rolling tyre loses a little to rolling resistance, driven or not; with the brakes it never does more
        // than stop the contact point.
        const float resistCap = brakeCap + tyres.rollingResistance * load;
        const float demand = command.drive - std::clamp(stopForce, -resistCap, resistCap);

        const bool slipping = std::fabs(demand) > radius;
        if (slipping) radius *= grip.spinRatio;
        const bool locked = slipping && command.drive == 0.0f && brakeCap > 0.0f && std::fabs(vForward) > 0.5f;
        // The side force never does more than stop the contact's sideways slide this step; the two tyres of an axle
        // share that. At a crawl, where slip angles mean little, this is what holds the car.
        const float sideMass = 0.5f / body.computeImpulseDenominator(point, side);
        const float sideStop = std::fabs(vSide) * sideMass / dt;
        float forwardUsed = 0.0f, sideTarget = 0.0f;  // sideTarget (N) along `side`, against the slide
        if (locked) {
            // A locked tyre slides: its friction opposes the way the contact patch moves, so while the car still
            // runs straight almost none of it holds the tail sideways. That is what a handbrake flick uses.
            const float sliding = std::max(std::hypot(vForward, vSide), 1e-3f);
            forwardUsed = -radius * vForward / sliding;
            sideTarget = -std::copysign(std::max(grip.lockedSideFloor, std::fabs(vSide) / sliding) * radius, vSide);
        } else {
            // The slip curve gives the side force; drive and brakes take their share of the circle first and cap it
            // at what is left (a spinning tyre keeps a floor of it), and the drive gets what the side force leaves.
            forwardUsed = std::clamp(demand, -radius, radius);
            const float sideRoom = std::sqrt(std::max(0.0f, radius * radius - forwardUsed * forwardUsed));
            const float sideCap = std::max(grip.lateralFloor * radius, sideRoom);
            sideTarget = -std::copysign(std::min(grip.SideShare(slipAngle, tyre.friction) * radius, sideCap), slipAngle);
        }
        state.lateralForce += (sideTarget - state.lateralForce) * follow;
        // Only ever against the slide, and never more than stops it this step.
        const float sideForce = state.lateralForce * vSide < 0.0f
                                    ? std::copysign(std::min(std::fabs(state.lateralForce), sideStop), state.lateralForce)
                                    : 0.0f;
        if (!locked) {
            const float forwardRoom = std::sqrt(std::max(0.0f, radius * radius - sideForce * sideForce));
            forwardUsed = std::clamp(forwardUsed, -forwardRoom, forwardRoom);
        }

        body.applyImpulse(forward * (forwardUsed * dt), rel);
        // Sideways forces act closer to the centre of mass by the roll influence, so cornering does not roll the car over.
        const btVector3 sideRel = rel - chassisUp * (chassisUp.dot(rel) * (1.0f - wheel.m_rollInfluence));
        sideImpulses[static_cast<std::size_t>(i)] = {side * (sideForce * dt), sideRel};

        state.load = load;
        state.forwardSpeed = vForward;
        state.slipAngle = slipAngle;
        state.locked = locked;
        state.sideForce = std::fabs(sideForce);
        const float excess = slipping ? (std::fabs(demand) - std::fabs(forwardUsed)) / std::max(load, 1.0f) : 0.0f;
        if (slipping && command.drive != 0.0f && demand * command.drive > 0.0f)
            state.spin = std::min(state.spin + excess * spin.buildRate * dt, spin.maxSpin);
        else
            state.spin *= std::max(0.0f, 1.0f - spin.decayRate * dt);
        state.skid = std::clamp(std::max(glm::smoothstep(grip.peakSlip, grip.slideSlip, slip), slipping ? 0.4f + excess : 0.0f),
                                0.0f, 1.0f);
    }
    for (const SideImpulse& side : sideImpulses)
        if (side.impulse.length2() > 0.0f) body.applyImpulse(side.impulse, side.at);
}

void DriftVehicle::ApplyDrag(btScalar step) {
    btRigidBody& body = *getRigidBody();
    const btVector3 velocity = body.getLinearVelocity();
    const float speed = velocity.length();
    if (speed < 0.01f || body.getInvMass() <= 0.0f) return;
    const float drag = 0.5f * kAirDensity * dragArea * speed * speed;
    // Never more than stops the car this step.
    const float impulse = std::min(drag * step, speed / body.getInvMass());
    body.applyCentralImpulse(velocity * (-impulse / speed));
}

void DriftVehicle::ApplyYawAssist(btScalar step) {
    btRigidBody& body = *getRigidBody();
    const btMatrix3x3& basis = body.getCenterOfMassTransform().getBasis();
    const btVector3 up = basis.getColumn(1);
    const btVector3 local = basis.transpose() * body.getLinearVelocity();
    const float planar = std::hypot(local.x(), local.z());
    const btVector3 velocity = body.getLinearVelocity();
    const float pathHeading = std::atan2(velocity.x(), velocity.z());
    const bool moving = planar > yawAssist.minSpeed;
    // How fast the path turns (rad/s, positive to the right); the slip grows by the difference to the body's turn.
    float pathRate = 0.0f;
    if (moving && assistTracking) {
        float turn = pathHeading - lastPathHeading;
        if (turn > engine::kPi) turn -= engine::kTwoPi;
        if (turn < -engine::kPi) turn += engine::kTwoPi;
        pathRate = turn / step;
    }
    assistTracking = moving;
    lastPathHeading = pathHeading;
    if (!assist.enabled || !moving || WheelsOnGround() < 2) return;

    const float slip = std::atan2(local.x(), local.z());
    const float yawRate = up.dot(body.getAngularVelocity());
    const float slipRate = pathRate - yawRate;
    if (std::fabs(slip) > yawAssist.slideMark) {
        lastSlideSide = slip > 0.0f ? 1.0f : -1.0f;
        sinceSlide = 0.0f;
    } else {
        sinceSlide += step;
    }
    const float inverseYawInertia = up.dot(body.getInvInertiaTensorWorld() * up);
    if (inverseYawInertia <= 0.0f) return;
    const float speedShare =
        std::clamp((planar - yawAssist.minSpeed) / (yawAssist.fullSpeed - yawAssist.minSpeed), 0.0f, 1.0f);

    // Sideways beyond the lock: turn the nose back towards the path while the driver is off the throttle.
    const float beyondLock = std::fabs(slip) - assist.lockSlip;
    if (beyondLock > 0.0f && std::fabs(slip) < yawAssist.catchLimit && assist.catchShare > 0.0f) {
        const float turn = std::copysign(yawAssist.catchRate * beyondLock * assist.catchShare * speedShare * step, slip);
        body.applyTorqueImpulse(up * (turn / inverseYawInertia));
    }

    if (slip * slipRate <= 0.0f || std::fabs(slip) > yawAssist.dampLimit) return;  // only slides that deepen

    float strength = glm::smoothstep(yawAssist.softSlip, yawAssist.hardSlip, std::fabs(slip));
    // Just after a slide the rear bites and swings the car over to the other side; catch that swing early, unless
    // the handbrake is pulled to throw the car the other way on purpose.
    const bool handbrake = commands[2].handbrake > 0.0f || commands[3].handbrake > 0.0f;
    if (!handbrake && sinceSlide < yawAssist.swingWindow && slip * lastSlideSide < 0.0f)
        strength =
            std::max(strength, glm::smoothstep(yawAssist.swingSlipStart, yawAssist.swingSlipFull, std::fabs(slip)));
    strength *= speedShare;
    if (strength <= 0.0f) return;
    // Turn the body with the path by a share of the difference, which slows the slip's growth.
    const float fraction = std::min(1.0f, yawAssist.damping * strength * step);
    body.applyTorqueImpulse(up * (slipRate * fraction / inverseYawInertia));
}

}  // namespace vehicle
