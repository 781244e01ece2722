#pragma once
// Bullet's raycast vehicle with the game's own tyre model and assists. Bullet casts the wheel rays and springs
// the suspension; the tyre forces are ours: a friction circle per wheel in which drive and brakes take their
// share first, so wheelspin and a locked handbrake take sideways grip away from the rear and let it slide.
// Added to the world as an action; everything runs inside Bullet's step, once per fixed step.

#include <array>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include "kits/vehicle/CarTemplate.h"

namespace vehicle {

class DriftVehicle : public btRaycastVehicle {
public:
    static constexpr int kWheels = static_cast<int>(CarTemplate::kWheelCount);

    /// How a tyre's sideways grip falls off once it slides, shared by all cars.
    struct GripCurve {
        float peakSlip = 0.12f;        ///< (rad) slip angle of full sideways grip
        float slideSlip = 0.45f;       ///< (rad) from here on the tyre grips at slideRatio
        float slideRatio = 0.82f;      ///< sliding grip over peak grip; below 1 lets a slide keep going
        float spinRatio = 0.9f;        ///< grip of a spinning or locked tyre over its rolling grip
        float lateralFloor = 0.3f;     ///< share of sideways grip a spinning tyre still keeps
        float lockedSideFloor = 0.08f; ///< share of sideways grip a locked tyre keeps however straight it slides
        float minRollingSpeed = 2.0f;  ///< (m/s) slip angles are measured against at least this speed
    };

    /// What the driver asks of one wheel this step (forces at the contact patch).
    struct WheelCommand {
        float drive = 0.0f;      ///< (N) along the wheel's heading, negative backwards
        float brake = 0.0f;      ///< (N) footbrake capacity; anti-lock keeps it within the tyre's grip
        float handbrake = 0.0f;  ///< (N) handbrake capacity; no anti-lock, so it locks the wheel
    };

    /// What one wheel did in the last step.
    struct WheelState {
        bool grounded = false;
        float load = 0.0f;          ///< (N) tyre load from the spring
        float slipAngle = 0.0f;     ///< (rad) positive when the contact slides to the wheel's right
        float forwardSpeed = 0.0f;  ///< (m/s) road speed along the wheel's heading
        float spin = 0.0f;          ///< (m/s) wheelspin: how much faster the tread turns than the road
        bool locked = false;        ///< the brakes hold the wheel while the car moves
        float skid = 0.0f;          ///< 0 gripping .. 1 sliding
        float sideForce = 0.0f;     ///< (N) sideways force the tyre passed to the road
    };

    /// The counter-steer assist's yaw help, applied inside the step.
    struct YawAssist {
        bool enabled = true;
        float softSlip = 0.5f;       ///< (rad) slides beyond this are damped when they deepen
        float hardSlip = 1.15f;      ///< (rad) near a spin the damping is at full strength
        float damping = 6.0f;        ///< (1/s) how quickly a deepening slide's growth is taken out at full strength
        float swingWindow = 1.2f;    ///< (s) after a slide, a swing to the other side is caught from its start
        /// Near full counter-steer lock the front wheels cannot line up with the path any more; with the throttle
        /// off the assist then turns the car back towards its path itself, at this rate per radian beyond lockSlip.
        float catchRate = 3.0f;      ///< (1/s)
        float lockSlip = 0.35f;      ///< (rad) where the catch begins; the car sets it from its steering lock
        float catchShare = 0.0f;     ///< 0..1, how much catching the driver leaves to the assist (1 with the throttle off)
    };

    DriftVehicle(btRigidBody& chassis, btVehicleRaycaster& raycaster, const CarTemplate& car,
                 const std::array<btVector3, kWheels>& connectionPoints);

    GripCurve grip;
    YawAssist yawAssist;
    float dragArea = 0.75f;          ///< (m²) drag coefficient times frontal area
    float rollingResistance = 0.012f;
    std::array<WheelCommand, kWheels> commands{};

    const WheelState& Wheel(int index) const { return states[static_cast<std::size_t>(index)]; }
    int WheelsOnGround() const;
    /// Puts the wheel spin back, for a replay keyframe.
    void SetWheelSpin(int index, float spin) { states[static_cast<std::size_t>(index)].spin = spin; }

    void updateAction(btCollisionWorld* world, btScalar step) override;
    void updateFriction(btScalar timeStep) override;

private:
    void ApplyDrag(btScalar step);
    void ApplyYawAssist(btScalar step);

    std::array<WheelState, kWheels> states{};
    bool assistTracking = false;
    float lastPathHeading = 0.0f;
    float lastSlideSide = 0.0f;
    float sinceSlide = 10.0f;
};

}  // namespace vehicle
