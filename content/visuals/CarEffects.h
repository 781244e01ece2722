#pragma once
// What a car leaves behind and sounds like: tyre smoke and skid marks from the rear tyres' contact points
// while the car drifts or a rear tyre spins or locks; the engine, its loops for bands of engine speed (on and
// off the throttle, EngineSound) crossfaded by the revs and the throttle, with the dip of a gear change and the
// stutter of the rev limiter; and a tyre squeal that says the car slides sideways, louder and higher the harder
// it slides, quiet on wheelspin alone.
//
// Smoke and marks go to the handles below; left empty, the scene's (SmokeParticles::Find, SkidMarks::Find) are
// used, or a pair of its own when the scene has none (the garage). The squeal is made on a child object "Tyre
// Squeal" when the component is created, unless its handle was set; the engine's loops on the first frame, from
// the car's template, under a child "Engine Sound".

#include <array>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class AudioSource;
class SkidMarks;
class SmokeParticles;
}  // namespace engine
namespace vehicle {
class VehicleController;
}

namespace content {

class CarEffects : public engine::Component {
public:
    /// Empty means the vehicle controller on this object.
    engine::Handle<vehicle::VehicleController> vehicle;
    engine::Handle<engine::SmokeParticles> smoke;
    engine::Handle<engine::SkidMarks> skidMarks;
    engine::Handle<engine::AudioSource> tyreSqueal;

    float spinSkid = 0.4f;          ///< rear tyre skid (0..1) from which it spins or locks and smokes without a drift
    float driftSlide = 0.55f;       ///< slide strength of a rear tyre while the car drifts, at least

    float engineVolume = 1.0f;      ///< of the engine's loops, blended at equal power
    float response = 10.0f;         ///< (1/s) how quickly the heard revs follow the engine
    float loadResponse = 14.0f;     ///< (1/s) how quickly the sound goes on and off the throttle
    float limiterCutRate = 14.0f;   ///< (Hz) fuel cuts a second while the engine holds its rev limit

    float squealSlipStart = 0.12f;  ///< (rad) body slip angle from which the rear tyres start to squeal
    float squealSlipFull = 0.55f;   ///< (rad) ... and squeal at full volume
    float squealSpeedStart = 4.0f;  ///< (m/s) below this a slide is too slow to squeal
    float squealSpeedFull = 12.0f;  ///< (m/s)
    float squealVolume = 0.5f;      ///< at full slide
    float squealAttack = 14.0f;     ///< (1/s) how quickly the squeal comes in ...
    float squealRelease = 7.0f;     ///< (1/s) ... and goes; its pitch moves as its volume does
    float squealStepLimit = 0.5f;   ///< (semitones) the most the squeal's pitch moves in a sixtieth of a second

    /// The engine's loops once made: band by band from idle, each on the throttle then off it.
    const std::vector<engine::Handle<engine::AudioSource>>& EngineLayers() const { return engineLayers; }
    /// (rpm) the bands the loops were made for.
    const std::vector<float>& EngineBandRpms() const { return bandRpms; }
    /// 0..1: how hard the car slides for the squeal this frame.
    float SquealSlide() const { return squealSlide; }

    /// 0..1: how hard the rear tyre slides this frame (0 while it grips or is off the ground); index 0 left, 1 right.
    float RearSlide(int rear) const { return slide[static_cast<std::size_t>(rear)]; }

protected:
    void OnCreate() override;
    void OnFrame() override;
    void OnDisable() override;

private:
    vehicle::VehicleController* Car() const;
    void ResolveEffects();
    void UpdateTyres(const vehicle::VehicleController& car);
    void UpdateSounds(const vehicle::VehicleController& car, float dt);
    void MakeEngine(const vehicle::VehicleController& car);
    void UpdateEngine(const vehicle::VehicleController& car, float dt);
    void UpdateSqueal(const vehicle::VehicleController& car, float dt);

    std::array<float, 2> slide{};
    std::vector<engine::Handle<engine::AudioSource>> engineLayers;  // band b on: 2b, off: 2b + 1
    std::vector<float> bandRpms;
    bool engineMade = false;
    bool engineHeard = false;  // the loops played last frame: a fresh start takes the revs as they are
    float heardRpm = 0.0f;
    float load = 0.0f;
    float limiterPhase = 0.0f;
    float squealSlide = 0.0f;
    int trailBase = 0;  // skid-mark trails and smoke sources of this car: trailBase + 0 and + 1
    bool warnedNoClip = false;
};

}  // namespace content
