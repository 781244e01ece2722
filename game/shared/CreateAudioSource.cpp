/*
 * Builds sound emitters at run time: each call makes a new object with its own AudioSource, placed
 * at the given object and grouped under one container child of it. The container is created on the
 * first call and found by name afterwards. The filter functions work on a source that exists
 * already and add their component to its object.
 */
#include "game/shared/CreateAudioSource.h"

#include "engine/audio/AudioHighPassFilter.h"
#include "engine/audio/AudioLowPassFilter.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace game {
namespace {

constexpr const char* kContainerName = "All Audio Sources";
constexpr float kDopplerLevel = 0.5f;

}  // namespace

// Passes a null mixer group, which leaves the source's outputMixerGroup at its default.
engine::AudioSource& CreateAudioSource::NewAudioSource(engine::SceneObject& go, const std::string& audioName,
                                                       float minDistance, float maxDistance, float volume,
                                                       std::shared_ptr<const engine::AudioClip> audioClip, bool loop,
                                                       bool playNow, bool destroyAfterFinished) {
    return NewAudioSource(nullptr, go, audioName, minDistance, maxDistance, volume, std::move(audioClip), loop, playNow,
                          destroyAfterFinished);
}

engine::AudioSource& CreateAudioSource::NewAudioSource(std::shared_ptr<engine::AudioMixerGroup> audioMixer,
                                                       engine::SceneObject& go, const std::string& audioName,
                                                       float minDistance, float maxDistance, float volume,
                                                       std::shared_ptr<const engine::AudioClip> audioClip, bool loop,
                                                       bool playNow, bool destroyAfterFinished) {
    engine::SceneObject& emitter = go.OwnerScene().CreateObject(audioName);
    if (engine::SceneObject* container = go.FindChild(kContainerName)) {
        emitter.SetParent(container, /*keepWorldPose=*/true);
    } else {
        engine::SceneObject& created = go.CreateChild(kContainerName);
        emitter.SetParent(&created, /*keepWorldPose=*/false);
        emitter.SetLocalPosition(engine::Vec3(0.0f));
        emitter.SetLocalRotation(engine::IdentityRotation());
    }
    // Runs after both branches, so the emitter starts at go's position and rotation whichever way
    // it was parented.
    emitter.SetPose(go.Position(), go.Rotation());

    auto& source = emitter.AddComponent<engine::AudioSource>();
    if (audioMixer) source.outputMixerGroup = std::move(audioMixer);
    source.minDistance = minDistance;
    source.maxDistance = maxDistance;
    source.volume = volume;
    // Copied rather than moved, because the clip's length is still needed for the timed
    // destruction below.
    source.clip = audioClip;
    source.loop = loop;
    source.dopplerLevel = kDopplerLevel;
    // One distance other than 0 is enough for a spatial source: 0 and 50 give a blend of 1, while
    // 0 and 0 give 0.
    source.spatialBlend = (minDistance != 0.0f || maxDistance != 0.0f) ? 1.0f : 0.0f;
    source.playOnCreate = playNow;
    if (playNow) source.Play();

    // The delay is one clip length from this call, whatever loop and playNow say, and 0 without a
    // clip. The returned reference must not be used after the emitter is gone.
    if (destroyAfterFinished) engine::Destroy(emitter, audioClip ? audioClip->Length() : 0.0f);
    return source;
}

// A null source is ignored, so a caller may pass on an optional source untested; level is used
// directly as the filter's resonance.
void CreateAudioSource::NewHighPassFilter(engine::AudioSource* source, float freq, int level) {
    if (!source) return;
    auto& filter = source->Object().AddComponent<engine::AudioHighPassFilter>();
    filter.cutoffFrequency = freq;
    filter.resonanceQ = static_cast<float>(level);
}

void CreateAudioSource::NewLowPassFilter(engine::AudioSource* source, float freq) {
    if (!source) return;
    source->Object().AddComponent<engine::AudioLowPassFilter>().cutoffFrequency = freq;
}

}  // namespace game
