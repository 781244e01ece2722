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

std::array<TyreTuning, DriftVehicle::kWheels> TyreTuningOf(const CarTemplate& car) {
    std::array<TyreTuning, DriftVehicle::kWheels> tunings;
    for (std::size_t i = 0; i < tunings.size(); ++i) tunings[i] = TyreTuning::ForWheel(car, i);
    return tunings;
}

}  // namespace

DriftVehicle::DriftVehicle(btRigidBody& chassis, VehicleRaycaster& raycaster, const CarTemplate& car,
                           const std::array<btVector3, kWheels>& connectionPoints)
    : btRaycastVehicle(TuningFor(car), &chassis, &raycaster),
      tyreTuning(TyreTuningOf(car)),
      yawAssist(car.yawAssist),
      dragArea(car.chassis.dragArea),
      rays(raycaster) {
    // The engine's axes: +X right, +Y up, +Z forward.
    setCoordinateSystem(0, 1, 2);
    btVehicleTuning tuning = TuningFor(car);
    for (int i = 0; i < kWheels; ++i) {
        // Wheels come front left, front right, rear left, rear right; the axle decides the tyre.
        const bool front = i < 2;
        tuning.m_frictionSlip = car.tyres.OfWheel(static_cast<std::size_t>(i)).friction;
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
    GatherForWheelRays();
    updateVehicle(step);
    rays.Forget();  // the world moves on before the next step
    ApplyDrag(step);
    ApplyYawAssist(step);
}

void DriftVehicle::GatherForWheelRays() {
    // Each wheel's ray runs from its spring mount down through the rest length and the tyre, as Bullet casts it;
    // the box may be a little large (a ray outside it would take the world's test).
    constexpr btScalar kSlack = 0.01f;  // (m)
    const btTransform& chassis = getChassisWorldTransform();
    btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), high = -low;
    for (int i = 0; i < getNumWheels(); ++i) {
        const btWheelInfo& wheel = m_wheelInfo[i];
        const btVector3 mount = chassis(wheel.m_chassisConnectionPointCS);
        const btVector3 end = mount + (chassis.getBasis() * wheel.m_wheelDirectionCS) *
                                          (wheel.getSuspensionRestLength() + wheel.m_wheelsRadius);
        low.setMin(mount);
        low.setMin(end);
        high.setMax(mount);
        high.setMax(end);
    }
    const btVector3 slack(kSlack, kSlack, kSlack);
    rays.GatherAround(low - slack, high + slack);
}

void DriftVehicle::updateFriction(btScalar dt) {
    // Slip angles and side forces come from the body's motion at the start of the step and are applied together
    // after, so no wheel sees another's side force of this step and the left and right of an axle stay alike.
    const BodyMotion motion = MotionAtStepStart();
    std::array<SideImpulse, kWheels> sideImpulses{};
    for (int i = 0; i < kWheels; ++i) sideImpulses[static_cast<std::size_t>(i)] = UpdateWheel(i, motion, dt);
    ApplySideImpulses(sideImpulses);
}

DriftVehicle::BodyMotion DriftVehicle::MotionAtStepStart() const {
    const btRigidBody& body = *getRigidBody();
    return {body.getCenterOfMassPosition(), body.getCenterOfMassTransform().getBasis().getColumn(1),
            body.getLinearVelocity(), body.getAngularVelocity()};
}

DriftVehicle::SideImpulse DriftVehicle::UpdateWheel(int index, const BodyMotion& motion, btScalar dt) {
    const std::size_t i = static_cast<std::size_t>(index);
    const btWheelInfo& wheel = m_wheelInfo[index];
    WheelState& state = states[i];
    const WheelCommand& command = commands[i];
    state.grounded = wheel.m_raycastInfo.m_isInContact;
    state.locked = false;
    if (!state.grounded) {
        LeaveGround(state, command.drive, tyreTuning[i].spin, dt);
        return {};
    }
    const std::optional<WheelContact> contact = ContactOf(wheel, motion);
    if (!contact) return {};

    const TyreContact tyreContact = TyreContactOf(wheel, *contact, dt);
    const TyreForce force =
        TyreForceOnGround(tyreContact, command, {state.lateralForce, state.spin}, tyreTuning[i], dt);
    // Drive and brakes act wheel by wheel, each against the motion the wheels before it left.
    getRigidBody()->applyImpulse(contact->forward * (force.forward * dt), contact->rel);
    Record(state, tyreContact, force);
    return SideImpulseOf(wheel, *contact, motion, force.side, dt);
}

void DriftVehicle::LeaveGround(WheelState& state, float drive, const WheelSpinSettings& spin, btScalar dt) {
    state.load = 0.0f;
    state.sideForce = 0.0f;
    state.skid = 0.0f;
    state.slipAngle = 0.0f;
    const TyreCarry carry = TyreInTheAir({state.lateralForce, state.spin}, drive, spin, dt);
    state.lateralForce = carry.lateralForce;
    state.spin = carry.spin;
}

std::optional<DriftVehicle::WheelContact> DriftVehicle::ContactOf(const btWheelInfo& wheel, const BodyMotion& motion) {
    const btVector3 normal = wheel.m_raycastInfo.m_contactNormalWS;
    // Bullet keeps the axle of the unsteered wheel; the steering turns it about the spring's axis.
    const btVector3 springUp = -wheel.m_raycastInfo.m_wheelDirectionWS;
    btVector3 side = wheel.m_steering != 0.0f
                         ? btMatrix3x3(btQuaternion(springUp, wheel.m_steering)) * wheel.m_raycastInfo.m_wheelAxleWS
                         : wheel.m_raycastInfo.m_wheelAxleWS;
    side -= normal * side.dot(normal);
    if (side.length2() < 1e-6f) return std::nullopt;
    side.normalize();
    WheelContact contact;
    contact.side = side;
    contact.forward = side.cross(normal);
    contact.point = wheel.m_raycastInfo.m_contactPointWS;
    contact.rel = contact.point - motion.centreOfMass;
    const btVector3 velocity = motion.linear + motion.angular.cross(contact.rel);
    contact.forwardSpeed = contact.forward.dot(velocity);
    contact.sideSpeed = side.dot(velocity);
    return contact;
}

TyreContact DriftVehicle::TyreContactOf(const btWheelInfo& wheel, const WheelContact& contact, btScalar dt) const {
    const btRigidBody& body = *getRigidBody();
    TyreContact tyre;
    tyre.forwardSpeed = contact.forwardSpeed;
    tyre.sideSpeed = contact.sideSpeed;
    tyre.load = std::clamp(static_cast<float>(wheel.m_wheelsSuspensionForce), 0.0f,
                           static_cast<float>(wheel.m_maxSuspensionForce));
    tyre.friction = wheel.m_frictionSlip;
    const float forwardMass = 1.0f / body.computeImpulseDenominator(contact.point, contact.forward);
    tyre.stopForce = contact.forward.dot(body.getVelocityInLocalPoint(contact.rel)) * forwardMass / dt;
    // The two tyres of an axle share what stops its slide.
    const float sideMass = 0.5f / body.computeImpulseDenominator(contact.point, contact.side);
    tyre.sideStopForce = std::fabs(contact.sideSpeed) * sideMass / dt;
    return tyre;
}

void DriftVehicle::Record(WheelState& state, const TyreContact& contact, const TyreForce& force) {
    state.load = contact.load;
    state.forwardSpeed = contact.forwardSpeed;
    state.slipAngle = force.slipAngle;
    state.locked = force.locked;
    state.sideForce = std::fabs(force.side);
    state.lateralForce = force.carry.lateralForce;
    state.spin = force.carry.spin;
    state.skid = force.skid;
}

DriftVehicle::SideImpulse DriftVehicle::SideImpulseOf(const btWheelInfo& wheel, const WheelContact& contact,
                                                      const BodyMotion& motion, float sideForce, btScalar dt) {
    // Sideways forces act at the contact patch (roll influence 1), so cornering loads the outer wheels as a rigid
    // body's height asks; a lower roll influence moves them up towards the centre of mass.
    const btVector3& up = motion.up;
    const btVector3 sideRel = contact.rel - up * (up.dot(contact.rel) * (1.0f - wheel.m_rollInfluence));
    return {contact.side * (sideForce * dt), sideRel};
}

void DriftVehicle::ApplySideImpulses(const std::array<SideImpulse, kWheels>& impulses) {
    btRigidBody& body = *getRigidBody();
    for (const SideImpulse& side : impulses)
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
        const float turn =
            std::copysign(yawAssist.catchRate * beyondLock * assist.catchShare * speedShare * step, slip);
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
