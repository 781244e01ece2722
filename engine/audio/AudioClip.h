#pragma once
// A sound the game can play: PCM samples (mono or stereo, 16-bit or float, interleaved) at a sample rate,
// built in code. Clips are immutable once made and shared between the sources that play them.
//
// A deferred clip knows its length at once but makes its samples only when something needs them: the sound
// device calls PrepareSamples() before it uploads a clip, which starts the rendering on a worker thread, and
// plays the clip once it is done; reading the samples waits for them. A run without a sound device never renders
// them, and its timing is the same, since sources time a clip by its length alone.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    /// Float samples in -1..1, interleaved L R for stereo. An invalid layout logs an error and gives an empty clip.
    AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples);
    /// 16-bit signed samples, interleaved L R for stereo.
    AudioClip(std::string name, int channels, int sampleRate, std::vector<std::int16_t> samples);

    /// Makes a deferred clip's samples: frames x channels of them, interleaved L R for stereo. Runs once, on a
    /// worker thread.
    using FloatRenderer = std::function<std::vector<float>()>;
    using Int16Renderer = std::function<std::vector<std::int16_t>()>;
    /// A deferred clip of `frames` frames (see the file comment), float or 16-bit as its renderer makes them.
    /// Samples the renderer gives beyond the frames are cut and missing ones are silent, with an error logged.
    AudioClip(std::string name, int channels, int sampleRate, std::size_t frames, FloatRenderer render);
    AudioClip(std::string name, int channels, int sampleRate, std::size_t frames, Int16Renderer render);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& Name() const { return name; }
    int Channels() const { return channels; }
    int SampleRate() const { return sampleRate; }  ///< (Hz)
    bool IsFloat() const { return floatFormat; }
    /// Sample frames (one sample per channel each).
    std::size_t Frames() const { return frames; }
    /// Duration at pitch 1 (seconds).
    float Length() const;
    bool Empty() const { return frames == 0; }

    /// Whether the samples exist: always for a clip built from samples, for a deferred one once rendered.
    bool SamplesReady() const;
    /// SamplesReady(), after starting a deferred clip's rendering on a worker thread if nothing had asked for it
    /// yet; never waits.
    bool PrepareSamples() const;

    /// One sample as -1..1 whatever the storage; frame < Frames(), channel < Channels().
    float Sample(std::size_t frame, int channel = 0) const;
    /// The stored samples of the clip's own format; the other one is empty. A deferred clip's are rendered
    /// first if need be: the call waits for them.
    std::span<const float> FloatSamples() const;
    std::span<const std::int16_t> Int16Samples() const;

private:
    struct Deferred;

    bool Validate(std::size_t sampleCount);
    void Defer(std::size_t frameCount, FloatRenderer floatRender, Int16Renderer int16Render);

    std::string name;
    int channels = 1;
    int sampleRate = 44100;
    std::size_t frames = 0;
    bool floatFormat = true;
    std::vector<float> floatSamples;
    std::vector<std::int16_t> int16Samples;
    std::unique_ptr<Deferred> deferred;  // only on a deferred clip
};

}  // namespace engine
