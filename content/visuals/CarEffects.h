#pragma once
// What a car leaves behind and sounds like: tyre smoke and skid marks from the rear tyres' contact points
// while the car drifts or a rear tyre spins or locks, an engine loop whose pitch follows the revs, and a tyre
// squeal whose volume follows how hard the rear slides.
//
// Smoke and marks go to the handles below; left empty, the scene's (SmokeParticles::Find, SkidMarks::Find) are
// used, or a pair of its own when the scene has none (the garage). The two sounds are made on child objects
// "Engine Sound" and "Tyre Squeal" when the component is created, unless handles were set.

#include <array>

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
    engine::Handle<engine::AudioSource> engineSound;
    engine::Handle<engine::AudioSource> tyreSqueal;

    float spinSkid = 0.4f;          ///< rear tyre skid (0..1) from which it spins or locks and smokes without a drift
    float driftSlide = 0.55f;       ///< slide strength of a rear tyre while the car drifts, at least
    float fullSlipAngle = 0.6f;     ///< (rad) body slip at which the squeal is at full volume
    float engineLoopRpm = 3600.0f;  ///< (rpm) the revs the engine loop was recorded at: pitch 1
    float minEnginePitch = 0.3f;
    float maxEnginePitch = 2.6f;
    float engineVolume = 0.45f;     ///< off the throttle; full throttle adds throttleVolume
    float throttleVolume = 0.35f;
    float squealVolume = 0.8f;      ///< at full slide
    float response = 10.0f;         ///< (1/s) how quickly pitch and volumes follow the car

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

    std::array<float, 2> slide{};
    int trailBase = 0;  // skid-mark trails and smoke sources of this car: trailBase + 0 and + 1
    bool warnedNoClip = false;
};

}  // namespace content
