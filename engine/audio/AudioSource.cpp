/*
 * Keeps the playback clock and play state of one sound; AudioSystem mirrors them into OpenAL.
 * Play, Pause, UnPause and SetPlaybackTime change the state and then call Sync, so OpenAL follows
 * at once, while OnLateFrame advances the position and stops a clip that ran out. The clock does
 * not depend on OpenAL, so a source without a voice still ends on time.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

AudioSource::AudioSource() { AudioSystem::Sources().emplace_back(this); }

AudioSource::~AudioSource() {
    ReleaseVoice();
    std::erase_if(AudioSystem::Sources(),
                  [this](const Handle<AudioSource>& source) { return !source.Alive() || source.Get() == this; });
}

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) {
        Log::Warning("audio", "Cannot play the disabled sound source on " + Object().Name());
        return;
    }
    // Returns before any state changes, so a sound that is already playing carries on.
    if (!clip) return;
    ReleaseVoice();  // a restart starts a fresh voice at the beginning
    // Playback holds its own reference, so reassigning `clip` midway cannot free or swap what is
    // being heard.
    playingClip = clip;
    playing = true;
    paused = false;
    seekPending = false;
    position = 0.0;
    hasLastPosition = false;
    velocity = Vec3(0.0f);
    Sync();
}

void AudioSource::Stop() {
    playing = false;
    paused = false;
    seekPending = false;
    position = 0.0;
    playingClip.reset();
    ReleaseVoice();
}

void AudioSource::Pause() {
    if (!playing || paused) return;
    paused = true;
    Sync();
}

void AudioSource::UnPause() {
    if (!playing || !paused) return;
    paused = false;
    Sync();
}

void AudioSource::SetPlaybackTime(float seconds) {
    if (!playing || !playingClip || !std::isfinite(seconds)) return;
    position = std::clamp(static_cast<double>(seconds), 0.0, static_cast<double>(playingClip->Length()));
    seekPending = true;
    Sync();
}

float AudioSource::EffectiveVolume() const {
    if (mute) return 0.0f;
    const float group = outputMixerGroup ? outputMixerGroup->Volume() : 1.0f;
    return std::clamp(Finite(volume, 0.0f), 0.0f, 1.0f) * group;
}

float AudioSource::EffectivePitch() const { return std::clamp(Finite(pitch, 1.0f), 0.01f, 10.0f); }

bool AudioSource::Running() const {
    return playing && !paused && (ignoreListenerPause || !AudioListener::Paused());
}

void AudioSource::OnEnable() {
    if (playOnCreate && !playing) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnLateFrame() { Advance(engine::Time::UnscaledDelta()); }

void AudioSource::Advance(double seconds) {
    if (!Running() || !playingClip) return;
    const double length = playingClip->Length();
    // With a 2 s looping clip at 1.5 s, a step of 0.5 s at pitch 2 gives 2.5, which wraps to 0.5.
    // The remainder is kept so loops do not drift.
    position += seconds * EffectivePitch();
    if (position < length) return;
    // A clip of zero length stops even when looping, since fmod by zero would make the position
    // NaN.
    if (loop && length > 0.0) {
        position = std::fmod(position, length);
        return;
    }
    Stop();
}

void AudioSource::ReleaseVoice() {
    if (voiceSource == 0) return;
    if (AudioSystem* system = AudioSystem::Current())
        system->Release(*this);
    else
        voiceSource = voiceFilter = 0;
}

void AudioSource::Sync() {
    if (AudioSystem* system = AudioSystem::Current()) system->Sync(*this);
}

}  // namespace engine
