#pragma once
// A sound emitter on a scene object: plays a clip at the object's position (or straight to the ears), loops
// or runs out, and keeps its timing even when no sound device is open or too many sounds play at once.
//
// Playback time runs on real (unscaled) frame time, times the pitch: the game's time scale does not slow sound,
// the listener's pause holds it. While it plays it holds one OpenAL source, given back when it stops or its
// component is disabled or destroyed.

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    std::shared_ptr<const AudioClip> clip;                ///< what Play() starts; a change is heard at the next Play()
    std::shared_ptr<AudioMixerGroup> outputMixerGroup;    ///< nullptr: straight to the listener
    float volume = 1.0f;         ///< 0..1, times the mixer group's volume
    float pitch = 1.0f;          ///< playback rate, 0.01..10 (2: an octave up and over in half the time)
    float minDistance = 1.0f;    ///< (m) full volume up to here; at least 0.01
    float maxDistance = 500.0f;  ///< (m) no further fading beyond; below minDistance: no distance fading at all
    float dopplerLevel = 1.0f;   ///< 0 no Doppler shift, 1 physical, up to 5
    /// 0: non-positional, heard at the listener. 1: at the object, fading with distance (inverse distance,
    /// clamped between min and max distance). Between: the sound is placed that fraction of the way from the
    /// listener to the object, so panning, distance fading and Doppler all grow with the blend. Stereo clips
    /// (the music) are neither panned nor faded by distance: OpenAL plays them straight to the speakers.
    float spatialBlend = 0.0f;
    bool loop = false;
    bool playOnCreate = true;         ///< plays when the component is enabled, unless it already plays
    bool mute = false;                ///< silent, but keeps playing and timing
    bool ignoreListenerPause = false;  ///< keeps playing while AudioListener::Paused() (the music)

    /// Starts the clip from the beginning (restarts it if playing). Without a clip: nothing.
    void Play();
    void Stop();
    /// Holds playback where it is; UnPause continues.
    void Pause();
    void UnPause();
    /// From Play() until the clip ran out or Stop(); false while paused by Pause(), true while held by the
    /// listener's pause (it resumes on its own).
    bool IsPlaying() const { return playing && !paused; }
    bool IsPaused() const { return playing && paused; }
    /// Position in the playing clip (seconds at pitch 1); 0 when stopped.
    float PlaybackTime() const { return static_cast<float>(position); }
    /// Jumps within the playing clip; ignored when nothing plays.
    void SetPlaybackTime(float seconds);
    const std::shared_ptr<const AudioClip>& PlayingClip() const { return playingClip; }

    /// volume × mixer group volume, 0 when muted: the gain given to OpenAL.
    float EffectiveVolume() const;
    float EffectivePitch() const;
    /// The OpenAL source playing it; 0 when it plays silently (no device, over the limit) or does not play.
    unsigned AlSource() const { return voiceSource; }
    /// The EFX filter object of that OpenAL source; 0 without EFX or without a source.
    unsigned AlFilter() const { return voiceFilter; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;

private:
    friend class AudioSystem;

    /// Playing and neither paused nor held by the listener's pause: its time advances.
    bool Running() const;
    void Advance(double seconds);
    void ReleaseVoice();
    void Sync();

    std::shared_ptr<const AudioClip> playingClip;
    bool playing = false;
    bool paused = false;
    bool seekPending = false;
    double position = 0.0;  // seconds into playingClip

    // Kept by AudioSystem.
    unsigned voiceSource = 0;
    unsigned voiceFilter = 0;
    Vec3 lastPosition{0.0f};
    bool hasLastPosition = false;
    Vec3 velocity{0.0f};  ///< (m/s) from the last two frames
};

}  // namespace engine
