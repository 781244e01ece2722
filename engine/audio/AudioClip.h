#pragma once
// A sound the game can play: PCM samples (mono or stereo, 16-bit or float, interleaved) at a sample rate,
// built in code. Clips are immutable once made and shared between the sources that play them.

#include <cstddef>
#include <cstdint>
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

    const std::string& Name() const { return name; }
    int Channels() const { return channels; }
    int SampleRate() const { return sampleRate; }  ///< (Hz)
    bool IsFloat() const { return floatFormat; }
    /// Sample frames (one sample per channel each).
    std::size_t Frames() const { return frames; }
    /// Duration at pitch 1 (seconds).
    float Length() const;
    bool Empty() const { return frames == 0; }

    /// One sample as -1..1 whatever the storage; frame < Frames(), channel < Channels().
    float Sample(std::size_t frame, int channel = 0) const;
    /// The stored samples of the clip's own format; the other one is empty.
    std::span<const float> FloatSamples() const { return floatSamples; }
    std::span<const std::int16_t> Int16Samples() const { return int16Samples; }

private:
    bool Validate(std::size_t sampleCount);

    std::string name;
    int channels = 1;
    int sampleRate = 44100;
    std::size_t frames = 0;
    bool floatFormat = true;
    std::vector<float> floatSamples;
    std::vector<std::int16_t> int16Samples;
};

}  // namespace engine
