#include "content/visuals/CarEffects.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClips.h"
#include "engine/audio/AudioSource.h"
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

/// Each car gets trail and smoke-source numbers of its own, so two cars never continue each other's marks.
/// Counted per runtime, so a run numbers its trails the same way every time.
engine::RuntimeLocal<int> carsDressed;

int NextTrailBase() { return 2 * (*carsDressed)++; }

engine::AudioSource& MakeLoop(engine::SceneObject& car, const char* name, const char* clipName) {
    engine::SceneObject& object = car.CreateChild(name);
    engine::AudioSource& source = object.AddComponent<engine::AudioSource>();
    source.clip = engine::AudioClips::Get(clipName);
    source.outputMixerGroup = game::GameMixerGroups::Effects();  // apart from the music's volume
    source.loop = true;
    source.playOnCreate = false;  // starts when the car needs it
    source.spatialBlend = 1.0f;
    source.minDistance = 6.0f;    // full volume at the chase camera
    source.maxDistance = 250.0f;
    source.dopplerLevel = 0.5f;
    source.volume = 0.0f;
    return source;
}

float Approach(float value, float target, float rate, float dt) {
    return value + (target - value) * (1.0f - std::exp(-rate * std::max(dt, 0.0f)));
}

}  // namespace

void CarEffects::OnCreate() {
    trailBase = NextTrailBase();
    if (!engineSound) engineSound = &MakeLoop(Object(), "Engine Sound", "engine/loop");
    if (!tyreSqueal) tyreSqueal = &MakeLoop(Object(), "Tyre Squeal", "tyre/squeal");
}

vehicle::VehicleController* CarEffects::Car() const {
    return vehicle ? vehicle.Get() : Object().FindComponent<vehicle::VehicleController>();
}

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
    if (engine::AudioSource* source = engineSound.Get()) source->Stop();
    if (engine::AudioSource* source = tyreSqueal.Get()) source->Stop();
}

void CarEffects::UpdateTyres(const vehicle::VehicleController& car) {
    const bool drifting = car.IsDrifting();
    for (int rear = 0; rear < 2; ++rear) {
        const vehicle::WheelCollider* wheel = car.wheels[kRear[rear]].Get();
        float strength = 0.0f;
        if (wheel && wheel->grounded) {
            if (drifting)
                strength = std::max(wheel->skid, driftSlide);
            else if (wheel->skid >= spinSkid)
                strength = wheel->skid;  // wheelspin or a locked tyre
        }
        strength = std::clamp(strength, 0.0f, 1.0f);
        slide[static_cast<std::size_t>(rear)] = strength;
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
    if (!warnedNoClip && ((engineSound && !engineSound->clip) || (tyreSqueal && !tyreSqueal->clip))) {
        engine::Log::Warning("content", "The car " + Object().Name() + " is silent: its engine or tyre sound is not registered");
        warnedNoClip = true;
    }
    if (engine::AudioSource* motor = engineSound.Get()) {
        const float rpm = car.EngineRpm();
        const bool running = car.engineRunning && rpm > 1.0f;
        const float pitch = std::clamp(rpm / std::max(engineLoopRpm, 1.0f), minEnginePitch, maxEnginePitch);
        const float volume = engineVolume + throttleVolume * car.AppliedInputs().throttle;
        if (running && !motor->IsPlaying()) {
            motor->pitch = pitch;  // a fresh start begins at the revs it hears, not from the last value
            motor->volume = volume;
            motor->Play();
        } else if (!running && motor->IsPlaying()) {
            motor->Stop();
        }
        motor->pitch = Approach(motor->pitch, pitch, response, dt);
        motor->volume = Approach(motor->volume, volume, response, dt);
    }
    if (engine::AudioSource* squeal = tyreSqueal.Get()) {
        float slip = std::max(slide[0], slide[1]);
        if (slip > 0.0f && car.IsDrifting()) slip = std::max(slip, std::abs(car.SlipAngle()) / std::max(fullSlipAngle, 0.01f));
        slip = std::clamp(slip, 0.0f, 1.0f);
        const float target = squealVolume * slip;
        squeal->volume = Approach(squeal->volume, target, response, dt);
        squeal->pitch = 0.9f + 0.25f * slip;
        if (target > 0.0f && !squeal->IsPlaying())
            squeal->Play();
        else if (target <= 0.0f && squeal->volume < 0.01f && squeal->IsPlaying())
            squeal->Stop();
    }
}

}  // namespace content
