/*
 * Drives OpenAL from the state of the sound sources. Once per frame LateFrame places the listener,
 * derives velocities from successive positions and syncs each source, then collects unused buffers
 * and renders the loopback mix. Sync borrows or returns a voice, writes its properties and starts
 * or pauses it; sources also call it directly when their state changes. Position flows one way,
 * from the source's clock to OpenAL, so losing a voice costs the sound but not the timing.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/audio/AudioHighPassFilter.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioLowPassFilter.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeLocal.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "audio";
constexpr float kMinReferenceDistance = 0.01f;  // m; OpenAL treats 0 as "no distance fading"
// A jump faster than this between two frames is a teleport (respawn, scene placement), not motion; it would
// give a Doppler screech for one frame.
constexpr float kMaxTrackedSpeed = 200.0f;  // m/s
// Bounds the loopback recording: older samples are dropped from the front once more than this has
// piled up.
constexpr double kRenderedSeconds = 60.0;

/// Engine space has +X right and +Z forward; OpenAL's listener looks down -Z with +X right.
Vec3 ToAl(Vec3 v) { return {v.x, v.y, -v.z}; }

void SetSource3f(ALuint source, ALenum parameter, Vec3 v) {
    const Vec3 al = ToAl(v);
    alSource3f(source, parameter, al.x, al.y, al.z);
}

Vec3 TrackedVelocity(Vec3 from, Vec3 to, bool tracked, float dt) {
    // Without an earlier position there is nothing to measure from, and a zero dt would divide by
    // zero. Moving 0.5 m in 0.02 s gives 25 m/s, but 10 m in the same time gives 500 m/s and is
    // reported as standing still.
    if (!tracked || dt <= 0.0f) return Vec3(0.0f);
    const Vec3 velocity = (to - from) / dt;
    return glm::length(velocity) > kMaxTrackedSpeed ? Vec3(0.0f) : velocity;
}

}  // namespace

AudioSystem::AudioSystem(Runtime& runtime, AudioSettings audioSettings) : RuntimeSystem(runtime), settings(audioSettings) {
    assert(runtime.FindSystem<AudioSystem>() == this && "one audio system per runtime");
    std::string why;
    device = AudioDevice::Open(settings, why);
    if (device) {
        Log::Info(kTag, "Sound device " + device->Name() + (device->IsLoopback() ? " (loopback)" : "") + " at " +
                            std::to_string(device->SampleRate()) + " Hz, " + std::to_string(device->VoiceLimit()) +
                            " voices" + (device->HasEfx() ? ", filters" : ", no filters"));
    } else if (settings.output == AudioOutput::None) {
        Log::Info(kTag, "No sound device opened (running headless): sounds play silently");
    } else {
        Log::Warning(kTag, "No sound device opened (" + why + "): sounds play silently");
    }
}

AudioSystem::~AudioSystem() {
    // Sources() looks up the current runtime's list, so the owner has to be current for the loop
    // to reach the right sources.
    const Runtime::Scope mine(OwnerRuntime());
    // Sources can outlive this system. Their voices go back while the device still exists, and no
    // source is left with the name of a deleted OpenAL object.
    for (const Handle<AudioSource>& handle : Sources())
        if (AudioSource* source = handle.Get()) Release(*source);
    device.reset();
}

AudioSystem* AudioSystem::Current() {
    return Runtime::HasCurrent() ? Runtime::Current().FindSystem<AudioSystem>() : nullptr;
}

std::vector<Handle<AudioSource>>& AudioSystem::Sources() {
    static RuntimeLocal<std::vector<Handle<AudioSource>>> sources;
    return *sources;
}

std::string AudioSystem::DeviceName() const { return device ? device->Name() : std::string(); }

// --- The frame -----------------------------------------------------------------------------------------

void AudioSystem::LateFrame() {
    const float dt = Time::UnscaledDelta();
    // Must come before the source loop: ApplyVoice reads the listener's pose and velocity from
    // this frame.
    FollowListener(dt);
    const std::vector<Handle<AudioSource>> sources = Sources();  // a sync may not add sources, but be safe
    for (const Handle<AudioSource>& handle : sources) {
        AudioSource* source = handle.Get();
        if (!source) continue;
        if (source->playing) {
            const Vec3 position = source->Object().Position();
            source->velocity = TrackedVelocity(source->lastPosition, position, source->hasLastPosition, dt);
            source->lastPosition = position;
            source->hasLastPosition = true;
        } else {
            // Forgets the old position, so a later start does not read the distance moved while
            // silent as speed.
            source->hasLastPosition = false;
        }
        Sync(*source);
    }
    if (!device) return;
    // Playing sources hold a reference to their clip, so a buffer still in use is not among those
    // collected.
    device->CollectBuffers();
    MixLoopback(dt);
}

void AudioSystem::FollowListener(float dt) {
    if (AudioListener* active = AudioListener::Active()) {
        const Vec3 position = active->Object().Position();
        listener.velocity = TrackedVelocity(listener.position, position, listener.tracked, dt);
        listener.position = position;
        listener.rotation = active->Object().Rotation();
        listener.tracked = true;
    } else {
        listener.velocity = Vec3(0.0f);  // keep the last pose: the camera was switched off, not moved
        listener.tracked = false;
    }
    if (!device) return;
    // For an unrotated listener, forward (0, 0, 1) becomes (0, 0, -1), the direction OpenAL looks
    // by default.
    const Vec3 at = ToAl(listener.rotation * kForward);
    const Vec3 up = ToAl(listener.rotation * kUp);
    const ALfloat orientation[6] = {at.x, at.y, at.z, up.x, up.y, up.z};
    const Vec3 position = ToAl(listener.position);
    alListener3f(AL_POSITION, position.x, position.y, position.z);
    alListenerfv(AL_ORIENTATION, orientation);
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);  // Doppler works on each source's velocity relative to us
    alListenerf(AL_GAIN, AudioListener::Volume());
}

void AudioSystem::MixLoopback(float dt) {
    if (!device->IsLoopback()) return;
    // Carries the fraction of a frame over, so the mix keeps pace with the runtime. At 48000 Hz a
    // dt of 0.0101 s owes 484.8 frames: 484 are rendered and 0.8 waits, so the next equal step
    // owes 485.6 and renders 485.
    framesOwed += static_cast<double>(dt) * device->SampleRate();
    const int frames = static_cast<int>(std::floor(framesOwed));
    framesOwed -= frames;
    device->Render(frames, rendered);
    // Counted in floats, two per stereo frame: 60 s at 48000 Hz is 5,760,000. The count is even,
    // so trimming the front leaves left and right in their places.
    const auto keep = static_cast<std::size_t>(kRenderedSeconds * device->SampleRate()) * 2;
    if (rendered.size() > keep)
        rendered.erase(rendered.begin(), rendered.begin() + static_cast<std::ptrdiff_t>(rendered.size() - keep));
}

// --- Voices --------------------------------------------------------------------------------------------

void AudioSystem::Sync(AudioSource& source) {
    if (!device) return;
    if (!source.playing || !source.playingClip) {
        Release(source);
        return;
    }
    if (source.voiceSource == 0) {
        // Tried again at each sync while the source has no voice, so a silent sound becomes
        // audible once another one frees its place.
        const std::optional<AudioDevice::Voice> voice = device->AcquireVoice();
        if (!voice) {
            if (!warnedLimit) {
                warnedLimit = true;
                Log::Warning(kTag, "More than " + std::to_string(device->VoiceLimit()) +
                                       " sounds at once: the rest play silently");
            }
            return;
        }
        const ALuint buffer = device->BufferFor(source.playingClip);
        if (buffer == 0) {
            // Nothing to play yet, so the voice goes back rather than using up the limit. A
            // deferred clip gets another attempt at the next sync and joins once its samples
            // exist.
            device->ReleaseVoice(*voice);
            return;
        }
        alSourcei(voice->source, AL_BUFFER, static_cast<ALint>(buffer));
        source.voiceSource = voice->source;
        source.voiceFilter = voice->filter;
        source.seekPending = true;  // a source that played silently joins at its current time
    }

    const AudioDevice::Voice voice{source.voiceSource, source.voiceFilter};
    // Written before alSourcePlay below, so the first samples heard already have the right gain,
    // place and filter.
    ApplyVoice(source, voice);
    ALint state = AL_INITIAL;
    alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
    // A seek is what allows a stopped voice to start again: if OpenAL reached the end slightly
    // early and the game then jumps back, the sound must resume.
    bool seeked = false;
    if (source.seekPending) {
        alSourcef(voice.source, AL_SEC_OFFSET, static_cast<float>(source.position));
        source.seekPending = false;
        seeked = true;
    }
    if (source.Running()) {
        // A voice that ran out a moment before our clock stays stopped rather than starting over.
        if (state == AL_INITIAL || state == AL_PAUSED || (seeked && state == AL_STOPPED)) alSourcePlay(voice.source);
    } else if (state == AL_PLAYING) {
        // A paused source keeps its voice and offset, and so still counts towards the voice limit.
        alSourcePause(voice.source);
    }
}

void AudioSystem::Release(AudioSource& source) {
    // Harmless to repeat: with the names at zero the device is not called again.
    if (device && source.voiceSource != 0) device->ReleaseVoice({source.voiceSource, source.voiceFilter});
    source.voiceSource = 0;
    source.voiceFilter = 0;
}

void AudioSystem::ApplyVoice(AudioSource& source, const AudioDevice::Voice& voice) {
    const ALuint al = voice.source;
    // All properties are rewritten at each sync, so the game can change the public fields freely
    // and hear the result by the next frame.
    alSourcef(al, AL_GAIN, source.EffectiveVolume());
    alSourcef(al, AL_PITCH, source.EffectivePitch());
    alSourcei(al, AL_LOOPING, source.loop ? AL_TRUE : AL_FALSE);

    const float blend = std::isfinite(source.spatialBlend) ? std::clamp(source.spatialBlend, 0.0f, 1.0f) : 0.0f;
    const float reference = std::max(std::isfinite(source.minDistance) ? source.minDistance : 1.0f,
                                     kMinReferenceDistance);
    // Never below the reference distance: a minimum of 5 with a maximum of 2 gives 5 for both,
    // which leaves no range to fade over.
    const float farthest = std::max(std::isfinite(source.maxDistance) ? source.maxDistance : reference, reference);
    const float doppler = std::isfinite(source.dopplerLevel) ? std::clamp(source.dopplerLevel, 0.0f, 5.0f) : 0.0f;
    // The listener's own velocity is given to OpenAL as zero, so it is subtracted here. A source
    // and listener both moving at 30 m/s the same way give no shift; a level of 2 doubles any
    // difference.
    const Vec3 relativeVelocity = (source.velocity - listener.velocity) * doppler;
    if (blend <= 0.0f) {
        alSourcei(al, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(al, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(al, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        alSourcef(al, AL_ROLLOFF_FACTOR, 0.0f);
    } else if (blend >= 1.0f) {
        alSourcei(al, AL_SOURCE_RELATIVE, AL_FALSE);
        SetSource3f(al, AL_POSITION, source.Object().Position());
        SetSource3f(al, AL_VELOCITY, relativeVelocity);
        alSourcef(al, AL_ROLLOFF_FACTOR, 1.0f);
    } else {
        // Relative sources are given in the listener's own axes.
        const Quat toListener = glm::conjugate(listener.rotation);
        alSourcei(al, AL_SOURCE_RELATIVE, AL_TRUE);
        // The conjugate undoes the listener's unit rotation. An object 10 m to the listener's
        // right at blend 0.3 is placed 3 m to the right, keeping its direction while distance
        // fading weakens.
        SetSource3f(al, AL_POSITION, toListener * (source.Object().Position() - listener.position) * blend);
        SetSource3f(al, AL_VELOCITY, toListener * relativeVelocity * blend);
        alSourcef(al, AL_ROLLOFF_FACTOR, 1.0f);
    }
    alSourcef(al, AL_REFERENCE_DISTANCE, reference);
    alSourcef(al, AL_MAX_DISTANCE, farthest);

    // Starts from neutral gains at each sync, so disabling or removing a filter component restores
    // the plain sound without extra bookkeeping.
    DirectFilter filter;
    if (const auto* lowPass = source.Object().FindComponent<AudioLowPassFilter>(); lowPass && lowPass->Enabled()) {
        filter.lowPass = true;
        filter.gainHF = lowPass->GainHF();
    }
    if (const auto* highPass = source.Object().FindComponent<AudioHighPassFilter>(); highPass && highPass->Enabled()) {
        filter.highPass = true;
        filter.gainLF = highPass->GainLF();
    }
    device->SetDirectFilter(voice, filter);
}

}  // namespace engine
