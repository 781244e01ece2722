#include "content/visuals/CarEffects.h"

#include <algorithm>
#include <cmath>

#include "content/sound/EngineSound.h"
#include "engine/audio/AudioClips.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/RuntimeLocal.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/SkidMarks.h"
#include "engine/render/SmokeParticles.h"
#include "game/shared/GameMixerGroups.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/WheelCollider.h"

namespace content {
namespace {

constexpr std::size_t kRear[2] = {vehicle::CarTemplate::kRearLeft, vehicle::CarTemplate::kRearRight};
constexpr float kSmokeCarry = 0.2f;  // share of the car's velocity the smoke is born with
constexpr float kQuietSqueal = 0.005f;  // the squeal stops below this volume

/// Each car gets trail and smoke-source numbers of its own, so two cars never continue each other's marks.
/// Counted per runtime, so a run numbers its trails the same way every time.
engine::RuntimeLocal<int> carsDressed;

// Reserves two consecutive numbers per car: with the counter at 3 it returns 6, so this car owns 6
// and 7 and the next one starts at 8.
int NextTrailBase() { return 2 * (*carsDressed)++; }

constexpr float kDefaultIdleRpm = 900.0f;  // a car without a template: the kit's default rev range
constexpr float kDefaultMaxRpm = 7000.0f;
constexpr float kLimiterBand = 0.985f;    // of the rev limit: from here on the engine is held at it
constexpr float kLimiterCutShare = 0.4f;  // of each limiter cycle the fuel is cut
constexpr float kLimiterPitchDip = 0.97f;

engine::AudioSource& MakeLoop(engine::SceneObject& parent, const std::string& name,
                              std::shared_ptr<const engine::AudioClip> clip) {
    engine::SceneObject& object = parent.CreateChild(name);
    engine::AudioSource& source = object.AddComponent<engine::AudioSource>();
    source.clip = std::move(clip);
    source.outputMixerGroup = game::GameMixerGroups::Effects();  // apart from the music's volume
    source.loop = true;
    source.playOnCreate = false;  // starts when the car needs it
    source.spatialBlend = 1.0f;
    source.minDistance = 10.0f;   // full volume at the chase camera, however far it lags behind
    source.maxDistance = 250.0f;
    source.dopplerLevel = 0.5f;
    source.volume = 0.0f;
    return source;
}

// Exponential easing that does not depend on the frame rate: two steps of dt/2 land where one step
// of dt does. At rate 10 and dt 0.02 it covers about 18% of the remaining gap; a zero or negative
// dt leaves the value as it was.
float Approach(float value, float target, float rate, float dt) {
    return value + (target - value) * (1.0f - std::exp(-rate * std::max(dt, 0.0f)));
}

/// Starts a looping layer in step with a sibling that plays the same length at the same pitch, so the two do
/// not comb against each other while they crossfade.
void StartLoop(engine::AudioSource& source, const engine::AudioSource* sibling) {
    source.Play();
    if (sibling && sibling->IsPlaying() && sibling->PlayingClip() &&
        sibling->PlayingClip()->Frames() == source.clip->Frames())
        source.SetPlaybackTime(sibling->PlaybackTime());
}

}  // namespace

void CarEffects::OnCreate() {
    trailBase = NextTrailBase();
    if (!tyreSqueal) tyreSqueal = &MakeLoop(Object(), "Tyre Squeal", engine::AudioClips::Get("tyre/squeal"));
}

vehicle::VehicleController* CarEffects::Car() const {
    return vehicle ? vehicle.Get() : Object().FindComponent<vehicle::VehicleController>();
}

// Called for each sliding tyre, but a handle that is already set skips its search, so the lookup
// costs nothing after the first slide. A handle that is empty again is filled anew.
void CarEffects::ResolveEffects() {
    if (!smoke) {
        smoke = engine::SmokeParticles::Find();
        if (!smoke) smoke = &Object().AddComponent<engine::SmokeParticles>();
    }
    if (!skidMarks) {
        skidMarks = engine::SkidMarks::Find();
        if (!skidMarks) skidMarks = &Object().AddComponent<engine::SkidMarks>();
    }
}

void CarEffects::OnFrame() {
    const vehicle::VehicleController* car = Car();
    if (!car) return;
    const float dt = engine::Time::Delta();
    if (dt > 0.0f) UpdateTyres(*car);  // paused: nothing slides on
    UpdateSounds(*car, dt);
}

void CarEffects::OnDisable() {
    slide = {};
    if (engine::SkidMarks* marks = skidMarks.Get())
        for (int rear = 0; rear < 2; ++rear) marks->End(trailBase + rear);
    for (const auto& layer : engineLayers)
        if (engine::AudioSource* source = layer.Get()) source->Stop();
    engineHeard = false;
    squealSlide = 0.0f;
    if (engine::AudioSource* source = tyreSqueal.Get()) source->Stop();
}

void CarEffects::UpdateTyres(const vehicle::VehicleController& car) {
    const bool drifting = car.IsDrifting();
    for (int rear = 0; rear < 2; ++rear) {
        const vehicle::WheelCollider* wheel = car.wheels[kRear[rear]].Get();
        float strength = 0.0f;
        if (wheel && wheel->grounded) {
            // A drift sets a floor, otherwise a threshold applies. With the defaults, a skid of
            // 0.3 counts as 0.55 in a drift and as 0 outside one; a skid of 0.7 counts as 0.7 in
            // both.
            if (drifting)
                strength = std::max(wheel->skid, driftSlide);
            else if (wheel->skid >= spinSkid)
                strength = wheel->skid;  // wheelspin or a locked tyre
        }
        strength = std::clamp(strength, 0.0f, 1.0f);
        slide[static_cast<std::size_t>(rear)] = strength;
        // A missing or airborne wheel has strength 0 and leaves here, which is why the code below
        // uses wheel without a null check. Ending the trail keeps the next slide from being joined
        // to this one.
        if (strength <= 0.0f) {
            if (engine::SkidMarks* marks = skidMarks.Get()) marks->End(trailBase + rear);
            continue;
        }
        ResolveEffects();  // only once something slides: a garage full of parked cars needs no smoke of its own
        const engine::RigidBody* body = Object().FindComponent<engine::RigidBody>();
        const engine::Vec3 carried = body ? body->LinearVelocity() * kSmokeCarry : engine::Vec3(0.0f);
        if (engine::SmokeParticles* puffs = smoke.Get())
            puffs->Emit(wheel->contactPoint + engine::Vec3(0.0f, 0.15f, 0.0f), strength, carried, trailBase + rear);
        if (engine::SkidMarks* marks = skidMarks.Get())
            marks->Extend(trailBase + rear, wheel->contactPoint, strength, engine::kUp, wheel->width);
    }
}

void CarEffects::UpdateSounds(const vehicle::VehicleController& car, float dt) {
    if (!warnedNoClip && tyreSqueal && !tyreSqueal->clip) {
        engine::Log::Warning("content", "The car " + Object().Name() + " slides silently: its tyre sound is not registered");
        warnedNoClip = true;
    }
    if (!engineMade) MakeEngine(car);
    UpdateEngine(car, dt);
    UpdateSqueal(car, dt);
}

void CarEffects::MakeEngine(const vehicle::VehicleController& car) {
    engineMade = true;
    const vehicle::CarTemplate* tuning = car.carTemplate.get();
    const EngineSoundBank bank =
        EngineSoundFor(tuning ? tuning->name : std::string("Default"), tuning ? tuning->engineSound : vehicle::EngineSoundSettings{},
                       tuning ? tuning->powertrain.idleRpm : kDefaultIdleRpm, tuning ? tuning->powertrain.maxRpm : kDefaultMaxRpm);
    bandRpms = bank.bandRpms;
    engine::SceneObject& engineObject = Object().CreateChild("Engine Sound");
    const engine::AudioSystem* audio = engine::AudioSystem::Current();
    const bool heard = audio && audio->Device();
    for (std::size_t band = 0; band < bandRpms.size(); ++band) {
        for (const bool onLoad : {true, false}) {
            const auto& clip = onLoad ? bank.onLoad[band] : bank.offLoad[band];
            if (heard) clip->PrepareSamples();  // synthesised on a worker now, ready when the revs get there
            const std::string name = "Engine " + std::to_string(static_cast<int>(bandRpms[band])) + (onLoad ? " on" : " off");
            engineLayers.emplace_back(&MakeLoop(engineObject, name, clip));
        }
    }
}

void CarEffects::UpdateEngine(const vehicle::VehicleController& car, float dt) {
    const float rpm = car.EngineRpm();
    const bool running = car.engineRunning && rpm > 1.0f;
    const float maxRpm = car.carTemplate ? car.carTemplate->powertrain.maxRpm : kDefaultMaxRpm;
    const float throttle = std::clamp(car.AppliedInputs().throttle, 0.0f, 1.0f);
    // The clutch is out while a gear changes: the engine comes off load for that moment and the note drops.
    float loadTarget = car.Gear() == 0 ? 0.0f : throttle;
    float rpmHeard = rpm;
    if (throttle > 0.5f && rpm >= kLimiterBand * maxRpm) {
        // Held at the limit, the engine bounces off the fuel cut: the note stutters instead of droning.
        limiterPhase = std::fmod(limiterPhase + limiterCutRate * std::max(dt, 0.0f), 1.0f);
        if (limiterPhase < kLimiterCutShare) {
            loadTarget = 0.0f;
            rpmHeard *= kLimiterPitchDip;
        }
    } else {
        limiterPhase = 0.0f;
    }
    if (!engineHeard) {
        heardRpm = rpmHeard;
        load = loadTarget;
    } else {
        heardRpm = Approach(heardRpm, rpmHeard, response, dt);
        load = Approach(load, loadTarget, loadResponse, dt);
    }
    engineHeard = running;

    std::vector<float> gains(engineLayers.size(), 0.0f);
    if (running)
        for (const EngineSound::Layer& layer : EngineSound::Blend(bandRpms, heardRpm, load))
            gains[2 * layer.band + (layer.onLoad ? 0 : 1)] = layer.gain;
    for (std::size_t i = 0; i < engineLayers.size(); ++i) {
        engine::AudioSource* source = engineLayers[i].Get();
        if (!source) continue;
        source->volume = engineVolume * gains[i];
        source->pitch = heardRpm / bandRpms[i / 2];
        if (gains[i] > 0.0f && !source->IsPlaying() && source->clip)
            StartLoop(*source, engineLayers[i ^ 1].Get());
        else if (gains[i] <= 0.0f && source->IsPlaying())
            source->Stop();
    }
}

void CarEffects::UpdateSqueal(const vehicle::VehicleController& car, float dt) {
    engine::AudioSource* squeal = tyreSqueal.Get();
    if (!squeal) return;
    // Sideways sliding is what squeals: the body's slip angle at speed, with the rear tyres on the road. A tyre
    // that spins or locks straight on only smokes; one that has let go altogether while sliding screams harder.
    float rearSkid = 0.0f;
    bool rearOnRoad = false;
    for (const std::size_t rear : kRear) {
        if (const vehicle::WheelCollider* wheel = car.wheels[rear].Get(); wheel && wheel->grounded) {
            rearOnRoad = true;
            rearSkid = std::max(rearSkid, std::clamp(wheel->skid, 0.0f, 1.0f));
        }
    }
    const float speed = car.SpeedKmh() / 3.6f;
    float target = 0.0f;
    if (rearOnRoad && dt > 0.0f)
        target = glm::smoothstep(squealSlipStart, squealSlipFull, std::abs(car.SlipAngle())) *
                 glm::smoothstep(squealSpeedStart, squealSpeedFull, speed) * (0.6f + 0.4f * rearSkid);
    if (dt > 0.0f) squealSlide = Approach(squealSlide, target, target > squealSlide ? squealAttack : squealRelease, dt);

    const float volume = squealVolume * squealSlide;
    // The pitch follows the same smoothed slide as the volume, and never jumps even over a long frame.
    const float pitchTarget = 0.9f + 0.25f * squealSlide;
    const float step = squealStepLimit * std::max(dt, 0.0f) * 60.0f / 12.0f;  // in octaves
    const float current = std::max(squeal->pitch, 0.01f);
    squeal->pitch = current * std::exp2(std::clamp(std::log2(pitchTarget / current), -step, step));
    squeal->volume = volume;
    if (volume >= kQuietSqueal && !squeal->IsPlaying())
        squeal->Play();
    else if (volume < kQuietSqueal && squeal->IsPlaying())
        squeal->Stop();
}

}  // namespace content
