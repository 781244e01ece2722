#pragma once
// The force law of one tyre, over plain values and free of any physics world: from how its contact patch moves,
// its load, what the driver asks of the wheel and what the tyre carried from its last step, the forces it passes
// to the road inside its friction circle and what it carries on. Retune the tyre here.
//
// The law, in the order it is worked out each step:
//  1. The friction circle has a radius of friction × load.
//  2. Drive and brakes ask for a force along the heading: the drive, less as much of the brakes and the rolling
//     resistance as stopping the contact point takes. The footbrake's anti-lock holds it to a share of the circle.
//  3. Asking for more than the circle spins the tyre up (or locks it, braking without drive while the car moves);
//     the circle then shrinks to the spinning grip.
//  4. A locked tyre slides: all of its friction opposes the patch's motion, with a floor of sideways grip.
//     A spinning one slides too, along its slip: forwards by its wheelspin, sideways with the patch, so the faster
//     it spins the less of its friction holds it sideways. A rolling one gives the drive and brakes their share of
//     the circle first; the slip curve's side force gets what is left.
//  5. The side force follows that target over the relaxation length, acts only against the slide and never does
//     more than stop it this step; the force along the heading then gets what the side force leaves of the circle.
//  6. Wheelspin builds with the drive beyond what the tyre passes and always dies away, so it settles in step with
//     the throttle; the skid (for marks and sound) follows the slip angle and the spin.

#include "kits/vehicle/CarTemplate.h"

namespace vehicle {

/// What the driver asks of one wheel this step (forces at the contact patch).
struct WheelCommand {
    float drive = 0.0f;      ///< (N) along the wheel's heading, negative backwards
    float brake = 0.0f;      ///< (N) footbrake capacity; anti-lock keeps it within the tyre's grip
    float handbrake = 0.0f;  ///< (N) handbrake capacity; no anti-lock, so it locks the wheel
};

/// What a tyre carries from one step to the next.
struct TyreCarry {
    float lateralForce = 0.0f;  ///< (N) the relaxed side force, along the axle, positive to the right
    float spin = 0.0f;          ///< (m/s) wheelspin: how much faster the tread turns than the road
};

/// One wheel on the ground this step, as the physics world saw it.
struct TyreContact {
    float forwardSpeed = 0.0f;  ///< (m/s) of the contact patch along the wheel's heading, negative backwards
    float sideSpeed = 0.0f;     ///< (m/s) of the contact patch along the axle, positive to the right
    float load = 0.0f;          ///< (N) >= 0, from the spring
    float friction = 1.0f;      ///< the tyre's grip coefficient on the ground under it, the surface's share of its own
    /// (N) the force along the heading that, reversed, brings the contact point to rest this step: positive while it
    /// moves forwards. Measured after the wheels before this one pushed, so four brakes do not each stop the car.
    float stopForce = 0.0f;
    float sideStopForce = 0.0f;  ///< (N) >= 0, sideways force that stops the patch's slide this step; half its axle's
};

/// The tuning the law reads: the axle's tyre and what all the car's tyres share.
struct TyreTuning {
    TyreSettings tyre;                ///< the slip curve, and the friction it is shaped for
    WheelSpinSettings spin;
    float rollingResistance = 0.0f;   ///< 0..1, share of its load a rolling tyre loses as a braking force
    float antiLockShare = 1.0f;       ///< 0..1, share of the friction circle the footbrake may use

    /// The tuning of the wheel at this CarTemplate::WheelIndex.
    static TyreTuning ForWheel(const CarTemplate& car, std::size_t wheel);
};

/// What a tyre on the ground passes to the road this step, and what it carries on.
struct TyreForce {
    float forward = 0.0f;    ///< (N) along the heading, negative backwards
    float side = 0.0f;       ///< (N) along the axle, positive to the right; only ever against the slide
    float slipAngle = 0.0f;  ///< (rad) positive when the contact slides to the wheel's right
    bool locked = false;     ///< the brakes hold the wheel while the car moves
    float skid = 0.0f;       ///< 0 gripping .. 1 sliding
    TyreCarry carry;         ///< for the next step
};

/// The law above for one wheel on the ground over a step of dt (s).
TyreForce TyreForceOnGround(const TyreContact& contact, const WheelCommand& command, const TyreCarry& last,
                            const TyreTuning& tuning, float dt);

/// A wheel in the air over a step of dt (s): it forgets its side force, spins up freely under power (drive, N, not
/// zero) and winds down without it.
TyreCarry TyreInTheAir(const TyreCarry& last, float drive, const WheelSpinSettings& spin, float dt);

}  // namespace vehicle
