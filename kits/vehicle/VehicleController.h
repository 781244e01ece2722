#pragma once
// Drives a car on Bullet's raycast vehicle, built from a car template: engine and gearing up to the top speed,
// steering, brakes and handbrake, traction assistance and a counter-steer assist. It also tells the game how
// fast the car goes and whether it is drifting right now.
//
// Each fixed step, before the physics world steps: OnDriveStep (drivers such as the autopilot write `inputs`),
// OnInputsReady (the run recorder records them, or replaces them and the car's state in a replay), then the car
// applies the inputs and poses its wheel objects. Without a physics world (logic tests, a scripted car) the speed
// and slip are read from the object's movement and the car never counts as drifting.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "kits/vehicle/DynamicsSnapshot.h"
#include "kits/vehicle/CarTemplate.h"
#include "kits/vehicle/VehicleInputs.h"

namespace vehicle {

class CarDynamics;
class WheelCollider;
struct WheelModel;

/// Everything a replay keyframe puts back: the body's pose and velocities and the car's own state.
struct VehicleState {
    engine::Vec3 position{0.0f};         ///< (m) of the car's root object
    engine::Quat rotation = engine::IdentityRotation();
    engine::Vec3 linearVelocity{0.0f};   ///< (m/s)
    engine::Vec3 angularVelocity{0.0f};  ///< (rad/s)
    DynamicsSnapshot dynamics;
};

class VehicleController : public engine::Component {
public:
    VehicleController();
    ~VehicleController() override;

    std::shared_ptr<const CarTemplate> carTemplate;  ///< what the car was built from

    bool canControl = false;            ///< player-control flag: inputs move the car only while set; without it the car brakes to a stop
    bool engineRunning = false;         ///< without it there is no drive torque
    bool lowBeamHeadlightsOn = false;
    bool counterSteerAssist = true;     ///< helps catch a slide; players can switch it off
    VehicleInputs inputs;               ///< written by whoever drives the car

    // Tuning the garage and options read and the kit's stored customisation changes; start from the template.
    float maxspeed = 0.0f;              ///< (km/h) top speed
    float tractionHelperStrength = 0.0f;  ///< 0..1 traction assistance
    float brakeTorque = 0.0f;           ///< (N m) per braked wheel

    /// (km/h) forward speed of the body, always positive.
    virtual float SpeedKmh() const;
    /// The drifting-now flag: sideways slip beyond the drift angle at speed, with wheels on the ground.
    virtual bool IsDrifting() const;
    /// (rad) angle between where the car points and where it goes; positive when sliding to the right.
    float SlipAngle() const;
    float EngineRpm() const;
    int Gear() const;  ///< 1.., -1 reverse, 0 neutral
    int WheelsOnGround() const;
    /// (rad) of the steered wheels, positive to the right.
    float SteerAngle() const;

    /// Front left, front right, rear left, rear right.
    std::array<engine::Handle<WheelCollider>, 4> wheels;

    /// Fits a wheel set to all four wheels: its radius and width replace theirs. Logs and ignores a model that
    /// fails its own checks.
    void ReplaceWheelModels(std::shared_ptr<const WheelModel> model);

    /// Drivers write `inputs` here (see the file comment for the order).
    engine::OwnedEvent<VehicleController, VehicleController&> OnDriveStep;
    /// The recorder's moment: after the drivers, before the car reads `inputs`.
    engine::OwnedEvent<VehicleController, VehicleController&> OnInputsReady;

    /// The inputs the car used in its last fixed step, as it read them (rounded; zero while it could not be controlled).
    VehicleInputs AppliedInputs() const;
    /// Fixed steps the car has driven with a physics world since it was enabled.
    std::int64_t DrivenSteps() const;

    /// The car's state now; meaningful once it drives in a physics world.
    VehicleState CaptureState() const;
    /// Moves the car to a captured state at once (no sweep), velocities and all.
    void RestoreState(const VehicleState& state);

    /// Every enabled car of the current runtime, in the order they were enabled (drivers watching the traffic).
    static const std::vector<engine::Handle<VehicleController>>& Enabled();

    /// The driving model, or nullptr until the car is in a physics world.
    CarDynamics* Dynamics();
    const CarDynamics* Dynamics() const;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnFixedStep() override;
    /// The wheel objects are posed for the picture only: once a drawn frame, never headless.
    void OnBeforeDraw() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void EnsureDynamics();
    void ReleaseDynamics();
    /// What the wheels did this step: contact, load, skid, steering, spring and rolling angle.
    void UpdateWheels();
    /// Puts each wheel object where its spring holds it, steered and rolled.
    void PoseWheelObjects();

    struct State;
    std::unique_ptr<State> state;
};

}  // namespace vehicle
