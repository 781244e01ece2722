#pragma once
// Makes one-off sound emitters: a child object of the caller's object (kept under one "All Audio Sources"
// container per parent) with an audio source set up in one call, optionally playing at once and optionally
// destroyed when its clip has run out. Also adds high-pass and low-pass filters to an emitter.

#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"

namespace game {

class CreateAudioSource {
public:
    CreateAudioSource() = delete;

    /// Distances of 0 and 0 make a non-positional sound; any other distance a fully positional one.
    static engine::AudioSource& NewAudioSource(engine::SceneObject& go, const std::string& audioName, float minDistance,
                                               float maxDistance, float volume,
                                               std::shared_ptr<const engine::AudioClip> audioClip, bool loop,
                                               bool playNow, bool destroyAfterFinished);
    /// The same, with the output routed to a mixer group when one is given.
    static engine::AudioSource& NewAudioSource(std::shared_ptr<engine::AudioMixerGroup> audioMixer, engine::SceneObject& go,
                                               const std::string& audioName, float minDistance, float maxDistance,
                                               float volume, std::shared_ptr<const engine::AudioClip> audioClip,
                                               bool loop, bool playNow, bool destroyAfterFinished);

    /// Adds a high-pass filter (cutoff in Hz, resonance Q) to the source's object; nothing without a source.
    static void NewHighPassFilter(engine::AudioSource* source, float freq, int level);
    /// Adds a low-pass filter (cutoff in Hz) to the source's object; nothing without a source.
    static void NewLowPassFilter(engine::AudioSource* source, float freq);
};

}  // namespace game
