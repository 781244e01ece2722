#pragma once
// Bullet's raycast vehicle with the game's own tyre model and assists. Bullet casts the wheel rays and springs
// the suspension; the tyre forces are ours: a side force from each tyre's slip-angle curve that builds over its
// relaxation length, inside a friction circle per wheel in which drive and brakes take their share first, so
// wheelspin and a locked handbrake take sideways grip away from the rear and let it slide. That law is
// TyreForceOnGround (TyreForce.h); this class finds each wheel's contact, hands it the law and applies what comes back.
// The car template's tyres and yaw assist tune it. Added to the world as an action; everything runs inside
// Bullet's step, once per fixed step.

#include <array>
#include <optional>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include "kits/vehicle/CarTemplate.h"
#include "kits/vehicle/TyreForce.h"
#include "kits/vehicle/VehicleRaycaster.h"

namespace vehicle {

class DriftVehicle : public btRaycastVehicle {
public:
    static constexpr int kWheels = static_cast<int>(CarTemplate::kWheelCount);

    using WheelCommand = vehicle::WheelCommand;

    /// What one wheel did in the last step.
    struct WheelState {
        bool grounded = false;
        float load = 0.0f;          ///< (N) tyre load from the spring
        float slipAngle = 0.0f;     ///< (rad) positive when the contact slides to the wheel's right
        float lateralForce = 0.0f;  ///< (N) along the axle, positive to the right; lags the tyre by its relaxation length
        float forwardSpeed = 0.0f;  ///< (m/s) road speed along the wheel's heading
        float spin = 0.0f;          ///< (m/s) wheelspin: how much faster the tread turns than the road
        bool locked = false;        ///< the brakes hold the wheel while the car moves
        float skid = 0.0f;          ///< 0 gripping .. 1 sliding
        float sideForce = 0.0f;     ///< (N) sideways force the tyre passed to the road
    };

    /// What the counter-steer assist may do this step; the car sets it before each step from its controls.
    struct AssistCommand {
        bool enabled = true;
        float lockSlip = 0.35f;   ///< (rad) body slip angle where the catch begins; follows the steering lock
        float catchShare = 0.0f;  ///< 0..1, how much catching the driver leaves to the assist (1 with the throttle off)
    };

    DriftVehicle(btRigidBody& chassis, VehicleRaycaster& raycaster, const CarTemplate& car,
                 const std::array<btVector3, kWheels>& connectionPoints);

    AssistCommand assist;
    std::array<WheelCommand, kWheels> commands{};

    const WheelState& Wheel(int index) const { return states[static_cast<std::size_t>(index)]; }
    int WheelsOnGround() const;
    /// Puts the wheel spin back, for a replay keyframe.
    void SetWheelSpin(int index, float spin) { states[static_cast<std::size_t>(index)].spin = spin; }

    void updateAction(btCollisionWorld* world, btScalar step) override;
    void updateFriction(btScalar timeStep) override;

private:
    /// The chassis as the friction step found it, before any wheel pushed it.
    struct BodyMotion {
        btVector3 centreOfMass, up, linear, angular;
    };
    /// Where one wheel touches the ground and how its contact patch moves.
    struct WheelContact {
        btVector3 forward, side;  // unit, in the ground's plane; side along the steered axle, to the right
        btVector3 point;          // the contact point
        btVector3 rel;            // from the centre of mass to the contact point
        float forwardSpeed, sideSpeed;  // (m/s) of the patch at the start of the step
    };
    /// A wheel's side force for this step, applied after all the wheels worked theirs out.
    struct SideImpulse {
        btVector3 impulse{0, 0, 0}, at{0, 0, 0};
    };

    /// Lets the raycaster gather, once for the four, what the wheels' rays of this step may hit.
    void GatherForWheelRays();
    BodyMotion MotionAtStepStart() const;
    /// Works out one wheel's tyre forces, applies its force along the heading and returns its side impulse.
    SideImpulse UpdateWheel(int index, const BodyMotion& motion, btScalar dt);
    static void LeaveGround(WheelState& state, float drive, const WheelSpinSettings& spin, btScalar dt);
    /// Nothing when the axle stands on end to the ground, with no sideways direction to grip along.
    static std::optional<WheelContact> ContactOf(const btWheelInfo& wheel, const BodyMotion& motion);
    /// The spring's load and what stops the patch this step, from the body as the wheels before this one left it.
    TyreContact TyreContactOf(const btWheelInfo& wheel, const WheelContact& contact, btScalar dt) const;
    /// Keeps what the tyre did for the car, the sounds and the marks.
    static void Record(WheelState& state, const TyreContact& contact, const TyreForce& force);
    static SideImpulse SideImpulseOf(const btWheelInfo& wheel, const WheelContact& contact, const BodyMotion& motion,
                                     float sideForce, btScalar dt);
    void ApplySideImpulses(const std::array<SideImpulse, kWheels>& impulses);
    void ApplyDrag(btScalar step);
    void ApplyYawAssist(btScalar step);

    // The template's tuning, copied so the vehicle does not depend on the template's lifetime.
    const std::array<TyreTuning, kWheels> tyreTuning;
    const YawAssistSettings yawAssist;
    const float dragArea;
    VehicleRaycaster& rays;

    std::array<WheelState, kWheels> states{};
    bool assistTracking = false;
    float lastPathHeading = 0.0f;
    float lastSlideSide = 0.0f;
    float sinceSlide = 10.0f;
};

}  // namespace vehicle
