#pragma once
// One car's driving on Bullet, independent of scene objects: the raycast vehicle with its tyre model, the
// powertrain, steering and its assist, brakes, handbrake, reverse, traction assistance and the drift flag, all
// tuned by the car template.
// The vehicle controller feeds it once per fixed step before the world steps; tests and benchmarks can use it on a
// bare Bullet world.

#include <array>
#include <memory>

#include "kits/vehicle/CarTemplate.h"
#include "kits/vehicle/DriftDetector.h"
#include "kits/vehicle/DriftVehicle.h"
#include "kits/vehicle/DynamicsSnapshot.h"
#include "kits/vehicle/Powertrain.h"
#include "kits/vehicle/VehicleInputs.h"

class btDynamicsWorld;
class btRigidBody;
class btVector3;

namespace vehicle {

class VehicleRaycaster;

class CarDynamics {
public:
    static constexpr int kWheels = DriftVehicle::kWheels;

    /// Adds the vehicle to the world as an action. connectionPoints: where each wheel's spring is mounted, in the
    /// body's centre-of-mass frame (the wheel centre at rest length, raised by the rest length).
    CarDynamics(btDynamicsWorld& world, btRigidBody& chassis, std::shared_ptr<const CarTemplate> car,
                const std::array<btVector3, kWheels>& connectionPoints);
    /// Takes the vehicle out of the world again, unless ForgetWorld was called.
    ~CarDynamics();
    /// The world is gone (or going): the destructor must not touch it.
    void ForgetWorld() { worldAlive = false; }
    CarDynamics(const CarDynamics&) = delete;
    CarDynamics& operator=(const CarDynamics&) = delete;

    /// What the car is allowed and tuned to do this step.
    struct Controls {
        bool canControl = true;          ///< without it the inputs are ignored and the car brakes to a stop
        bool engineRunning = true;       ///< without it there is no drive torque
        bool counterSteerAssist = true;
        float topSpeedKmh = 200.0f;      ///< (km/h)
        float tractionAssistance = 0.0f; ///< 0..1
        float brakeTorque = 2000.0f;     ///< (N m) per wheel
    };

    /// Reads the car's state as the last world step left it, then sets up the forces for the next step.
    void Step(const VehicleInputs& inputs, const Controls& controls, float dt);

    /// (rad, positive right) where the steered wheels head for at this steer input (-1..1) in the car's present
    /// state. The speed-dependent lock sets the range; the counter-steer assist sets where the wheels rest with the
    /// input centred, and the input turns them from there to either end of the range, so full input is full lock.
    float WheelAngleFor(float steer, bool counterSteerAssist) const;
    /// The steer input that turns the steered wheels to `wheelAngle` (rad, positive right) in the car's present
    /// state: the inverse of WheelAngleFor, for angles within the range; clamped to -1..1.
    float SteerInputFor(float wheelAngle, bool counterSteerAssist) const;

    /// The wheel's tyre radius (the shop fits other wheels); takes effect at once.
    void SetWheelRadius(int wheel, float radius);

    float Speed() const { return speed; }           ///< (m/s) of the body along the road, any direction
    float ForwardSpeed() const { return forwardSpeed; }  ///< (m/s) along the nose, negative backwards
    float SlipAngle() const { return slipAngle; }   ///< (rad) positive sliding to the right
    bool Drifting() const { return drift.Drifting(); }
    float SteerAngle() const { return steerAngle; } ///< (rad) of the steered wheels, positive right
    /// The inputs the last step drove with: quantised, or none while the driver cannot control the car.
    const VehicleInputs& AppliedInputs() const { return applied; }
    float Rpm() const { return powertrain.Rpm(); }
    int Gear() const { return powertrain.Gear(); }
    int WheelsOnGround() const { return vehicle->WheelsOnGround(); }
    const DriftVehicle::WheelState& Wheel(int index) const { return vehicle->Wheel(index); }
    /// The wheel's spring length and contact from Bullet's last ray (m).
    float SuspensionLength(int index) const;

    /// The wheel rays, which remember the surface each one hit.
    const VehicleRaycaster& Raycaster() const { return *raycaster; }
    DriftDetector& Detector() { return drift; }
    DriftVehicle& Vehicle() { return *vehicle; }
    btRigidBody& Chassis() { return chassis; }

    using Snapshot = DynamicsSnapshot;
    Snapshot Save() const;
    void Restore(const Snapshot& snapshot);

private:
    /// The pedals once the direction is chosen, each 0..1.
    struct Pedals {
        float drive = 0.0f;      ///< the one that drives the car the way it is going
        float footbrake = 0.0f;
    };
    /// The driven wheels as the last step left them, and how the drive is split between them.
    struct DriveSplit {
        int driven = 0;                      ///< how many wheels the engine turns
        float meanSpin = 0.0f;               ///< (m/s) their wheelspin
        std::array<int, 2> axleOnGround{};   ///< driven wheels on the ground, front and rear axle
        std::array<float, 2> axleLoad{};     ///< (N) their load
        std::array<float, 2> axleShare{};    ///< 0..1, share of the drive each axle gets
        int DrivenOnGround() const { return axleOnGround[0] + axleOnGround[1]; }
        /// 0..1, share of the whole drive for the driven wheel at this index carrying this load (N).
        float ShareOf(int wheel, float load) const;
    };
    /// What the engine does for the wheels this step (N at the contact patches, all driven wheels together).
    struct Drive {
        float force = 0.0f;        ///< along the car's heading, negative backwards
        float engineBrake = 0.0f;  ///< braking while the driver lifts going forwards
    };

    void KeepAwake();
    /// Speed, slip angle and the drift flag from the body as the last world step left it.
    void ReadMotion(float dt);
    void ChooseDirection(const VehicleInputs& in, float dt);
    Pedals PedalsFor(const VehicleInputs& in, bool canControl) const;
    DriveSplit SplitDrive() const;
    Drive UpdatePowertrain(const Pedals& pedals, float handbrake, const Controls& controls, float wheelSpin, float dt);
    /// Drive, brakes and handbrake for the wheel at this index; handbrakeInput 0..1.
    DriftVehicle::WheelCommand WheelCommandFor(int index, const Drive& drive, const DriveSplit& split, float footbrake,
                                               float handbrakeInput, const Controls& controls) const;
    /// Turns the steered wheels towards where this steer input (-1..1) points them, at the steering's rate.
    void Steer(float steer, bool counterSteerAssist, float dt);
    /// What the counter-steer assist may do in the coming step; drivePedal 0..1.
    void CommandAssist(float drivePedal, bool counterSteerAssist);
    /// Share of the full lock the steer input reaches now, and the assist's own wheel angle (rad).
    float LockShare() const;
    float AssistAngle() const;

    btDynamicsWorld& world;
    bool worldAlive = true;
    btRigidBody& chassis;
    std::shared_ptr<const CarTemplate> car;
    std::unique_ptr<VehicleRaycaster> raycaster;
    std::unique_ptr<DriftVehicle> vehicle;  // after the raycaster it points to
    Powertrain powertrain;
    DriftDetector drift;

    float speed = 0.0f;
    float forwardSpeed = 0.0f;
    float slipAngle = 0.0f;
    float planarSpeed = 0.0f;
    float steerAngle = 0.0f;
    bool reverse = false;
    float standstill = 0.0f;  // (s) the brake has been held at a standstill this long
    VehicleInputs applied;
};

}  // namespace vehicle
