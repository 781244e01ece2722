#pragma once
// Drives a car on Bullet's raycast vehicle, built from a car template: engine and gearing up to the top speed,
// steering, brakes and handbrake, traction assistance and a counter-steer assist. It also tells the game how
// fast the car goes and whether it is drifting right now.

#include <array>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "kits/vehicle/CarTemplate.h"

namespace vehicle {

class WheelCollider;

/// What the driver (player, autopilot or replay) asks of the car this step.
struct VehicleInputs {
    float steer = 0.0f;      ///< -1 full left .. 1 full right
    float throttle = 0.0f;   ///< 0..1
    float brake = 0.0f;      ///< 0..1; held at a standstill it drives backwards
    float handbrake = 0.0f;  ///< 0..1
    friend bool operator==(const VehicleInputs&, const VehicleInputs&) = default;
};

class VehicleController : public engine::Component {
public:
    VehicleController();
    ~VehicleController() override;

    std::shared_ptr<const CarTemplate> carTemplate;  ///< what the car was built from

    bool canControl = false;            ///< player-control flag: inputs move the car only while set
    bool engineRunning = false;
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

    /// Front left, front right, rear left, rear right.
    std::array<engine::Handle<WheelCollider>, 4> wheels;

protected:
    void OnCreate() override;
    void OnFixedStep() override;
    void OnDisable() override;

private:
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace vehicle
