#pragma once
// A car's tuning as the raycast vehicle reads it (chassis, powertrain, brakes, steering and its assist, suspension,
// tyres, wheel layout, paint), loaded from resources/cars/<Name>.json on top of the shared defaults in
// resources/cars/Defaults.json. Axes are the engine's: +X right, +Y up, +Z forward; positions are relative to the
// centre of the chassis box.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"
#include "engine/core/Resources.h"
#include "kits/vehicle/BodyStyle.h"
#include "kits/vehicle/EngineSoundSettings.h"

namespace vehicle {

struct ChassisSettings {
    engine::Vec3 halfExtents{0.9f, 0.45f, 2.2f};          ///< (m) half width, height and length of the body box
    float mass = 1250.0f;                                  ///< (kg)
    engine::Vec3 centreOfMassOffset{0.0f, -0.2f, 0.05f};  ///< (m) from the box centre, inside the box; low keeps the car upright
    float dragArea = 0.75f;                                ///< (m²) drag coefficient times frontal area; with the engine it sets the top speed
};

struct PowertrainSettings {
    float maxTorque = 320.0f;  ///< (Nm) peak engine torque at the crank
    float idleRpm = 900.0f;    ///< (rpm)
    float maxRpm = 7000.0f;    ///< (rpm) rev limiter, above idleRpm
    std::vector<float> gearRatios{3.5f, 2.2f, 1.55f, 1.2f, 1.0f, 0.82f};  ///< forward gears, first to top, each below the last
    float reverseRatio = 3.3f;
    float finalDrive = 3.9f;  ///< differential ratio, multiplies every gear
    /// 0..1, share of the drive the front axle gets while both axles have driven wheels on the ground. Below a half
    /// the rear tyres run out of grip under power first, so an all-wheel-drive car's tail steps out instead of its
    /// nose pushing wide.
    float frontDriveShare = 0.3f;
};

struct SuspensionSettings {
    float restLength = 0.35f;            ///< (m) spring length with no load
    float stiffness = 45000.0f;          ///< (N/m) per wheel; the car's weight must not compress it beyond travel
    float compressionDamping = 2600.0f;  ///< (N·s/m) per wheel while the spring shortens
    float reboundDamping = 3400.0f;      ///< (N·s/m) per wheel while it lengthens
    float travel = 0.2f;                 ///< (m) how far the wheel moves either way from rest; at most restLength
};

/// A tyre's sideways force against its slip angle, as a share of its peak sideways grip: a Magic-Formula-style curve
/// that rises with the cornering stiffness, peaks at peakSlip and falls off progressively towards slideRatio when the
/// tyre slides fully sideways. The friction circle has a radius of friction × load; drive and brakes take their share
/// of it first and the side force gets the curve's share of what is left.
struct GripCurve {
    float corneringStiffness = 15.0f;  ///< (1/rad) side force per radian of slip near straight, per newton of load; road tyres 12..22
    float peakSlip = 0.12f;          ///< (rad) slip angle of full sideways grip; road tyres 0.1..0.18 (6..10 degrees)
    float slideSlip = 0.45f;         ///< (rad) from here on the tyre counts as sliding, for skid marks and sound; above peakSlip
    float slideRatio = 0.82f;        ///< 0..1, grip sliding fully sideways over peak grip; below 1 lets a slide keep going
    float relaxationLength = 0.6f;   ///< (m) rolling distance over which the side force follows a change of slip or grip
    float spinRatio = 0.9f;          ///< 0..1, grip of a locked tyre, or one spinning fast, over its rolling grip
    float spinGripSlip = 2.0f;       ///< (m/s) wheelspin over which a spinning tyre's grip falls to spinRatio
    float lockedSideFloor = 0.08f;   ///< 0..1, share of sideways grip a locked tyre keeps however straight it slides
    float minRollingSpeed = 2.0f;    ///< (m/s) slip angles are measured against at least this speed

    /// Share of the peak sideways grip (0..1) at this slip angle (rad, either side, up to pi/2) for a tyre of this
    /// friction, whose peak is friction × load.
    float SideShare(float slipAngle, float friction) const;
};

/// The tyres of one axle.
struct TyreSettings {
    float friction = 1.0f;  ///< grip coefficient; 1 is a road tyre on dry tarmac
    GripCurve grip;
};

/// How wheelspin (the tread running faster than the road) builds while the drive overpowers a tyre and dies away,
/// on the road and in the air. A spinning tyre's friction points along its slip, so the spin also sets how much
/// side grip the tyre keeps.
struct WheelSpinSettings {
    float buildRate = 60.0f;     ///< (m/s² per unit of excess) the excess is the drive beyond the grip over the load
    float maxSpin = 30.0f;       ///< (m/s)
    /// (1/s) share of the spin a tyre loses per second, spinning or gripping; under power the spin settles at
    /// buildRate / decayRate m/s per unit of excess, so the throttle sets how fast the wheels spin
    float decayRate = 6.0f;
    float airBuildRate = 20.0f;  ///< (m/s²) a driven wheel in the air under power
    float airMaxSpin = 25.0f;    ///< (m/s)
    float airDecayRate = 2.0f;   ///< (1/s) share of the spin a wheel in the air loses per second without power
};

/// The car's tyres: one TyreSettings per axle, and what all four share.
struct TyreSet {
    TyreSettings front{.friction = 1.1f, .grip = {.corneringStiffness = 12.0f}};
    /// Less friction than the front lets the tail out into a drift; more stiffness keeps the car stable below the limit.
    TyreSettings rear{.friction = 1.0f, .grip = {.corneringStiffness = 18.0f}};
    /// 0..1, how far down from the centre of mass towards the contact patch the side forces act, as a share of the
    /// patch's depth below it. At 1 they act at the patch, where the road pushes, and cornering moves the load onto
    /// the outer wheels as the centre of mass's height asks (m × a × h / track); less rolls the body less. The cars
    /// run 0.8..0.85: the outer wheels carry within a few hundredths of a rigid body's share, and a small step of
    /// the wheels at speed stays calm.
    float rollInfluence = 0.85f;
    float rollingResistance = 0.012f;  ///< 0..1, share of its load a rolling tyre loses as a braking force, driven or not
    WheelSpinSettings spin;

    /// The tyres of the wheel at this WheelIndex: the first two are the front axle.
    const TyreSettings& OfWheel(std::size_t wheel) const { return wheel < 2 ? front : rear; }
};

/// When the body counts as sliding, for the steering: a smooth ramp in its slip angle times one in its speed.
struct SlideCurve {
    float slipStart = 0.06f;  ///< (rad) body slip angle where a slide starts to count
    float slipFull = 0.25f;   ///< (rad) a full slide from here; above slipStart
    float speedStart = 2.0f;  ///< (m/s) ground speed below which nothing counts as a slide
    float speedFull = 6.0f;   ///< (m/s) above speedStart

    /// 0 gripping .. 1 sliding, at this body slip angle (rad, either side) and ground speed (m/s).
    float Share(float slipAngle, float speed) const;
};

/// How the steered wheels follow the steer input, and the counter-steer assist's own steering.
struct SteeringSettings {
    float rate = 5.0f;               ///< (rad/s) how fast the steered wheels turn
    float lockCutAtSpeed = 0.72f;    ///< 0..1, share of the lock taken away at speed, which keeps a straight line calm
    float lockCutFrom = 8.0f;        ///< (m/s) forward speed where the cut starts
    float lockCutFull = 45.0f;       ///< (m/s) the whole cut from here; above lockCutFrom
    float counterSteerGain = 0.85f;  ///< 0..2, share of the body slip angle the assist steers into the slide
    SlideCurve slide;                ///< a slide gets the full lock back and brings in the assist's steering
};

/// The counter-steer assist's yaw help, applied to the body inside the physics step: it damps slides that deepen
/// and, with the throttle off, turns a car that is sideways beyond its lock back towards its path. It is a
/// stabiliser, not a driver: measured on the handling bench with it switched off (damping and catch rate 0), a
/// keyboard player still holds a 30-degree drift 10-12 s, swings it from side to side and comes out of it on letting
/// go as with it; what it adds is calm under a still thumb (3-6 s in the 20-40 degree band with it, 2-3 s
/// without) and no spin at full throttle in the lightest all-wheel-drive car.
struct YawAssistSettings {
    float softSlip = 0.5f;           ///< (rad) slides beyond this are damped when they deepen
    float hardSlip = 1.15f;          ///< (rad) near a spin the damping is at full strength; above softSlip
    float damping = 6.0f;            ///< (1/s) how quickly a deepening slide's growth is taken out at full strength
    float dampLimit = 2.0f;          ///< (rad) a car further round than this is spinning and is left to it
    float slideMark = 0.25f;         ///< (rad) a slide this deep may swing the car over to the other side after it
    float swingWindow = 1.2f;        ///< (s) after a slide, a swing to the other side is caught from its start
    float swingSlipStart = 0.02f;    ///< (rad) the swing's damping starts here ...
    float swingSlipFull = 0.2f;      ///< (rad) ... and is at full strength here; above swingSlipStart
    float catchRate = 3.0f;          ///< (1/s) turn rate per radian of slip beyond the catch's start
    float catchLockShare = 0.8f;     ///< 0..1, share of the full steering lock, as a slip angle, where the catch starts
    float catchFadeThrottle = 0.5f;  ///< 0..1, throttle at which the driver has taken all of the catching over
    float catchLimit = 1.6f;         ///< (rad) the catch gives up on a car further round than this
    float minSpeed = 3.0f;           ///< (m/s) ground speed below which the assist rests
    float fullSpeed = 8.0f;          ///< (m/s) full strength from here; above minSpeed
};

struct WheelSettings {
    engine::Vec3 position{0.0f, 0.0f, 0.0f};  ///< (m) wheel centre with the spring at rest length
    bool driven = false;                      ///< the engine turns it
    bool steered = false;                     ///< the steering turns it
    bool handbrake = false;                   ///< the handbrake locks it
};

struct PaintMaterial {
    engine::Vec4 baseColor{1.0f, 1.0f, 1.0f, 1.0f};  ///< linear RGBA, each 0..1
};

struct CarTemplate : engine::Asset {
    static constexpr std::string_view kAssetType = "CarTemplate";
    /// Wheels are always listed in this order; the shop and the wheel colliders rely on it.
    enum WheelIndex : std::size_t { kFrontLeft, kFrontRight, kRearLeft, kRearRight, kWheelCount };

    std::string name;  ///< the car object's name; unique, the save keys ownership, paint and wheels by it
    ChassisSettings chassis;
    PowertrainSettings powertrain;
    /// (km/h) where the drive meets drag and rolling resistance (chassis.dragArea is set to match); the garage's
    /// speed limiter starts here.
    float topSpeed = 220.0f;
    float tractionAssistance = 0.3f;    ///< 0..1, share of wheelspin the traction control takes away
    float brakeTorque = 2000.0f;        ///< (Nm) per wheel at full brake
    float antiLockShare = 0.9f;         ///< 0..1, share of a tyre's grip the footbrake may use; anti-lock keeps it there
    float handbrakeTorque = 3500.0f;    ///< (Nm) per handbrake wheel
    float maxSteerAngle = 50.0f;        ///< (deg) steered wheel angle at full lock, 0..60; drift cars run 45..60 to hold deep slides
    float driftSlipAngle = 12.0f;       ///< (deg) body slip angle above which the car counts as drifting, 0..90
    SteeringSettings steering;
    YawAssistSettings yawAssist;
    SuspensionSettings suspension;
    TyreSet tyres;
    float wheelRadius = 0.33f;  ///< (m) tyre outer radius; a fitted wheel set brings its own
    float wheelWidth = 0.225f;  ///< (m)
    std::vector<WheelSettings> wheels = DefaultWheels();  ///< exactly kWheelCount, in WheelIndex order
    PaintMaterial bodyPaint;
    BodyStyle visual;  ///< how the body looks; read from the file's "visual" block, never by the physics
    EngineSoundSettings engineSound;  ///< read by the game's engine sound only

    /// Rear-driven layout matching the default chassis: front wheels steer, rear wheels take the handbrake.
    static std::vector<WheelSettings> DefaultWheels();

    /// What makes this template unusable for the vehicle, in words; empty when it is sound.
    std::string FirstProblem() const;

    /// Starts from CarDefaults and takes what the file sets. A value that is wrong on its own (wrong type, out of
    /// its range) is logged once, naming the file (cars/<name>.json, where the game files every car) and the
    /// field, and keeps its default; a field the template does not have is logged and ignored. A name or wheel
    /// layout that cannot be read, or values that do not fit together (FirstProblem), throw, which Resources
    /// reports as a warning naming the file.
    static std::shared_ptr<CarTemplate> FromJson(const nlohmann::json& json);

    /// The weight on one wheel compresses its spring this far at rest, assuming an even spread. (m)
    float StaticSag() const;
};

/// The values every car template starts from, read once from resources/cars/Defaults.json. A bad value in it is
/// logged once and keeps the in-class default above; so does every value when the file is missing.
struct CarDefaults : engine::Asset {
    static constexpr std::string_view kAssetType = "CarDefaults";
    static constexpr std::string_view kResourceName = "cars/Defaults";

    CarTemplate car;  ///< without a name; each car brings its own

    /// Never throws on a bad value: the defaults file must not take every car down with it.
    static std::shared_ptr<CarDefaults> FromJson(const nlohmann::json& json);
};

}  // namespace vehicle
