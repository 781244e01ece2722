#include "kits/vehicle/TyreForce.h"

#include <algorithm>
#include <cmath>

namespace vehicle {
namespace {

/// A pair of forces at the contact patch (N): along the heading and along the axle, positive to the right.
struct PatchForce {
    float forward = 0.0f;
    float side = 0.0f;
};

/// What drive and brakes ask of the tyre along its heading (N), and the brakes' share of it.
struct ForwardDemand {
    float force = 0.0f;
    float brakeCap = 0.0f;  ///< (N) footbrake within the anti-lock's share, plus the handbrake
};

/// (rad) the angle between where the patch heads and where it goes; measured against at least the minimum rolling
/// speed, so a car at a crawl does not read a wheel's small sideways creep as a slide.
float SlipAngle(float vForward, float vSide, const GripCurve& grip) {
    return std::atan2(vSide, std::max(std::fabs(vForward), grip.minRollingSpeed));
}

/// 0..1, the share of the way to its new target the side force goes this step. The tread deforms before it grips a
/// new line: the side force follows what the tyre would give now over the relaxation length, so it builds (and
/// fades) over distance rather than at once.
float RelaxationShare(float vForward, float vSide, const GripCurve& grip, float dt) {
    const float rolled = std::max(std::hypot(vForward, vSide), grip.minRollingSpeed) * dt;
    return 1.0f - std::exp(-rolled / grip.relaxationLength);
}

/// circle: (N) the friction circle's radius while the tyre grips.
ForwardDemand DemandOf(const TyreContact& contact, const WheelCommand& command, float circle,
                       const TyreTuning& tuning) {
    // Brakes can at most stop the contact point this step; the footbrake's anti-lock keeps it within grip.
    const float footbrake = std::min(command.brake, tuning.antiLockShare * circle);
    const float brakeCap = footbrake + command.handbrake;
    // Every rolling tyre loses a little to rolling resistance, driven or not; with the brakes it never does more
    // than stop the contact point.
    const float resistCap = brakeCap + tuning.rollingResistance * contact.load;
    return {command.drive - std::clamp(contact.stopForce, -resistCap, resistCap), brakeCap};
}

/// A locked tyre slides: its friction opposes the way the contact patch moves, so while the car still runs straight
/// almost none of it holds the tail sideways. That is what a handbrake flick uses. radius: (N) its friction circle.
PatchForce LockedSlide(float vForward, float vSide, float radius, const GripCurve& grip) {
    const float sliding = std::max(std::hypot(vForward, vSide), 1e-3f);
    PatchForce force;
    force.forward = -radius * vForward / sliding;
    force.side = -std::copysign(std::max(grip.lockedSideFloor, std::fabs(vSide) / sliding) * radius, vSide);
    return force;
}

/// 0..1, the share of a spinning tyre's friction that acts sideways. The tread slides over the road forwards and
/// sideways, and sliding friction points along that slip. The drive first spins the tyre where the slip curve's side
/// force (curveShare of the circle) leaves it no more forward room, so the slip starts out pointing where the
/// rolling tyre's force did; every m/s of wheelspin (spin) on top turns it further forwards, away from the patch's
/// sideways slide (vSide, m/s): more spin, less side grip, with no floor.
float SpinningSideShare(float curveShare, float vSide, float spin) {
    const float side = curveShare * std::fabs(vSide);
    const float forward = std::sqrt(std::max(0.0f, 1.0f - curveShare * curveShare)) * std::fabs(vSide) +
                          curveShare * std::max(spin, 0.0f);
    const float slip = std::hypot(side, forward);
    return slip > 1e-6f ? side / slip : 0.0f;
}

/// A rolling tyre: drive and brakes take their share of the circle (radius, N) first and cap the slip curve's side
/// force at what is left. A tyre the drive overpowers slides instead, its side force capped at the share its slip
/// leaves sideways (SpinningSideShare). The side force is against the slip.
PatchForce RollingGrip(float demand, bool overDriven, float spin, float vSide, float slipAngle, float radius,
                       const TyreSettings& tyre) {
    const GripCurve& grip = tyre.grip;
    const float curveShare = grip.SideShare(slipAngle, tyre.friction);
    // Short of the curve's peak most of the patch still grips sideways and the spin takes little of it: a car at
    // full throttle down a straight keeps its line; past the peak the whole patch slides along its slip.
    const float slidingSpin = spin * glm::smoothstep(0.0f, grip.peakSlip, std::fabs(slipAngle));
    PatchForce force;
    force.forward = std::clamp(demand, -radius, radius);
    const float sideRoom = std::sqrt(std::max(0.0f, radius * radius - force.forward * force.forward));
    const float sideCap = overDriven ? SpinningSideShare(curveShare, vSide, slidingSpin) * radius : sideRoom;
    force.side = -std::copysign(std::min(curveShare * radius, sideCap), slipAngle);
    return force;
}

/// 0..1, the share of its rolling grip a slipping tyre keeps: a locked one slides at spinRatio; a spinning one
/// falls to it as the spin (m/s) grows, so the grip does not drop the moment the drive starts to overpower it.
float SlidingGripShare(bool locked, float spin, const GripCurve& grip) {
    const float spun = locked ? 1.0f : std::min(1.0f, std::max(spin, 0.0f) / grip.spinGripSlip);
    return 1.0f - (1.0f - grip.spinRatio) * spun;
}

/// Whether the drive asks for more along the heading than the circle (N) leaves beside the slip curve's side force:
/// the tyre then spins up rather than giving its side grip away to a drive it cannot pass.
bool OverDriven(const ForwardDemand& demand, const WheelCommand& command, float slipAngle, float circle,
                const TyreSettings& tyre) {
    if (command.drive == 0.0f || demand.force * command.drive <= 0.0f) return false;
    const float curveShare = tyre.grip.SideShare(slipAngle, tyre.friction);
    return std::fabs(demand.force) > circle * std::sqrt(std::max(0.0f, 1.0f - curveShare * curveShare));
}

/// (N) what the relaxed side force passes to the road: only ever against the slide, and never more than stops it this
/// step (sideStop, N). At a crawl, where slip angles mean little, this is what holds the car.
float SideForceAgainstSlide(float lateralForce, float vSide, float sideStop) {
    return lateralForce * vSide < 0.0f ? std::copysign(std::min(std::fabs(lateralForce), sideStop), lateralForce)
                                       : 0.0f;
}

/// (N) the force along the heading within what the side force leaves of the circle (radius, N).
float ForwardWithinCircle(float forward, float side, float radius) {
    const float forwardRoom = std::sqrt(std::max(0.0f, radius * radius - side * side));
    return std::clamp(forward, -forwardRoom, forwardRoom);
}

/// (m/s) the wheelspin after this step: it builds with the excess (drive beyond what the tyre passes, per newton of
/// load) while the drive overpowers the tyre in the way it pushes, and always dies away at the decay rate. So it
/// settles at buildRate / decayRate m/s per unit of excess: more throttle, more spin, less side grip.
float SpinAfter(float spin, bool spinningUp, float excess, const WheelSpinSettings& settings, float dt) {
    const float kept = spin * std::max(0.0f, 1.0f - settings.decayRate * dt);
    if (spinningUp) return std::min(kept + excess * settings.buildRate * dt, settings.maxSpin);
    return kept;
}

/// 0..1: sliding sideways past the curve's peak, or spinning or locked by more than the grip.
float SkidOf(float slipAngle, bool slipping, float excess, const GripCurve& grip) {
    const float slide = glm::smoothstep(grip.peakSlip, grip.slideSlip, std::fabs(slipAngle));
    return std::clamp(std::max(slide, slipping ? 0.4f + excess : 0.0f), 0.0f, 1.0f);
}

}  // namespace

TyreTuning TyreTuning::ForWheel(const CarTemplate& car, std::size_t wheel) {
    TyreTuning tuning;
    tuning.tyre = car.tyres.OfWheel(wheel);
    tuning.spin = car.tyres.spin;
    tuning.rollingResistance = car.tyres.rollingResistance;
    tuning.antiLockShare = car.antiLockShare;
    return tuning;
}

TyreForce TyreForceOnGround(const TyreContact& contact, const WheelCommand& command, const TyreCarry& last,
                            const TyreTuning& tuning, float dt) {
    const GripCurve& grip = tuning.tyre.grip;
    const float vForward = contact.forwardSpeed;
    const float vSide = contact.sideSpeed;
    const float circle = contact.friction * contact.load;
    const ForwardDemand demand = DemandOf(contact, command, circle, tuning);
    TyreForce result;
    result.slipAngle = SlipAngle(vForward, vSide, grip);
    const bool overDriven = OverDriven(demand, command, result.slipAngle, circle, tuning.tyre);
    const bool slipping = std::fabs(demand.force) > circle || overDriven;
    result.locked = slipping && command.drive == 0.0f && demand.brakeCap > 0.0f && std::fabs(vForward) > 0.5f;
    const float radius = slipping ? circle * SlidingGripShare(result.locked, last.spin, grip) : circle;

    const PatchForce target = result.locked ? LockedSlide(vForward, vSide, radius, grip)
                                            : RollingGrip(demand.force, overDriven, last.spin, vSide, result.slipAngle,
                                                          radius, tuning.tyre);
    const float follow = RelaxationShare(vForward, vSide, grip, dt);
    result.carry.lateralForce = last.lateralForce + (target.side - last.lateralForce) * follow;
    result.side = SideForceAgainstSlide(result.carry.lateralForce, vSide, contact.sideStopForce);
    result.forward = result.locked ? target.forward : ForwardWithinCircle(target.forward, result.side, radius);

    const float excess =
        slipping ? (std::fabs(demand.force) - std::fabs(result.forward)) / std::max(contact.load, 1.0f) : 0.0f;
    const bool spinningUp = slipping && command.drive != 0.0f && demand.force * command.drive > 0.0f;
    result.carry.spin = SpinAfter(last.spin, spinningUp, excess, tuning.spin, dt);
    result.skid = SkidOf(result.slipAngle, slipping, excess, grip);
    return result;
}

TyreCarry TyreInTheAir(const TyreCarry& last, float drive, const WheelSpinSettings& spin, float dt) {
    TyreCarry carry;
    carry.spin = drive != 0.0f ? std::min(last.spin + spin.airBuildRate * dt, spin.airMaxSpin)
                               : last.spin * (1.0f - spin.airDecayRate * dt);
    return carry;
}

}  // namespace vehicle
