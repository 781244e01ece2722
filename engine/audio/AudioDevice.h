#pragma once
// The OpenAL Soft output: the device and its context, the clips uploaded as buffers, and a bounded pool of
// voices (an OpenAL source with its own EFX direct filter). Only AudioSystem and tests talk to it.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include "engine/audio/AudioClip.h"

namespace engine {

enum class AudioOutput {
    Default,   ///< the default playback device; OpenAL Soft picks the backend (ALSOFT_DRIVERS=null: silent output)
    Loopback,  ///< ALC_SOFT_loopback: the mix is rendered into memory each frame, in step with the runtime
    None,      ///< no device (headless): sounds keep their timing but nothing is mixed
};

struct AudioSettings {
    AudioOutput output = AudioOutput::Default;
    int maxVoices = 128;             ///< OpenAL sources alive at once (the library allows about 256); more play silently
    int loopbackSampleRate = 48000;  ///< (Hz) loopback output only
};

/// The direct-path filter of a voice: EFX shelf gains, 1 meaning "leave that end of the spectrum alone".
struct DirectFilter {
    float gainHF = 1.0f;  ///< from a low-pass filter (gain at 5 kHz)
    float gainLF = 1.0f;  ///< from a high-pass filter (gain at 250 Hz)
    bool lowPass = false;
    bool highPass = false;
    friend bool operator==(const DirectFilter&, const DirectFilter&) = default;
};

class AudioDevice {
public:
    struct Voice {
        ALuint source = 0;
        ALuint filter = 0;  ///< 0 without EFX
    };

    /// Opens the output and makes its context current; nullptr with the reason in `error` when it cannot.
    static std::unique_ptr<AudioDevice> Open(const AudioSettings& settings, std::string& error);
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;
    ~AudioDevice();

    /// ALC_DEVICE_SPECIFIER, e.g. "OpenAL Soft".
    const std::string& Name() const { return name; }
    bool IsLoopback() const { return loopback; }
    bool HasEfx() const { return efx.available; }
    /// The library's output limiter is on: the mix is turned down where it would pass full scale.
    bool IsLimited() const { return limited; }
    int SampleRate() const { return sampleRate; }  ///< (Hz) of the mix
    int VoiceLimit() const { return voiceLimit; }
    int VoicesInUse() const { return voicesInUse; }

    /// An idle voice (rewound, no buffer, no filter), or nullopt when the limit is reached.
    std::optional<Voice> AcquireVoice();
    /// Stops it, detaches its buffer and filter and returns it to the pool.
    void ReleaseVoice(const Voice& voice);

    /// The buffer holding the clip, uploaded on first use; 0 for an empty clip and for a deferred one whose samples
    /// are not rendered yet (asking starts that).
    ALuint BufferFor(const std::shared_ptr<const AudioClip>& clip);
    /// Deletes the buffers of clips that nobody holds any more.
    void CollectBuffers();
    std::size_t BufferCount() const { return buffers.size(); }

    /// Attaches the filter to the voice's source (without EFX: does nothing).
    void SetDirectFilter(const Voice& voice, const DirectFilter& filter);
    /// Reads a property of a voice's EFX filter object (tests check what reached the library).
    float FilterValue(const Voice& voice, ALenum parameter) const;
    /// AL_FILTER_NULL, AL_FILTER_LOWPASS, AL_FILTER_HIGHPASS or AL_FILTER_BANDPASS.
    ALint FilterType(const Voice& voice) const;

    /// Loopback only: mixes `frames` stereo frames and appends them (interleaved float L R) to `out`.
    void Render(int frames, std::vector<float>& out);

private:
    AudioDevice() = default;
    bool LoadEfx();

    struct Efx {
        bool available = false;
        LPALGENFILTERS genFilters = nullptr;
        LPALDELETEFILTERS deleteFilters = nullptr;
        LPALFILTERI filteri = nullptr;
        LPALFILTERF filterf = nullptr;
        LPALGETFILTERF getFilterf = nullptr;
        LPALGETFILTERI getFilteri = nullptr;
    };
    struct Buffer {
        std::weak_ptr<const AudioClip> clip;
        ALuint name = 0;
    };

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    std::string name;
    bool loopback = false;
    bool limited = false;
    bool floatBuffers = false;
    int sampleRate = 0;
    int voiceLimit = 0;
    int voicesInUse = 0;
    Efx efx;
    std::vector<Voice> idleVoices;
    std::vector<Voice> allVoices;
    std::unordered_map<const AudioClip*, Buffer> buffers;
};

}  // namespace engine
