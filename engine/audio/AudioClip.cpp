#include "engine/audio/AudioClip.h"

#include "engine/core/Log.h"

namespace engine {

AudioClip::AudioClip(std::string clipName, int channelCount, int rate, std::vector<float> samples)
    : name(std::move(clipName)), channels(channelCount), sampleRate(rate) {
    if (Validate(samples.size())) floatSamples = std::move(samples);
}

AudioClip::AudioClip(std::string clipName, int channelCount, int rate, std::vector<std::int16_t> samples)
    : name(std::move(clipName)), channels(channelCount), sampleRate(rate), floatFormat(false) {
    if (Validate(samples.size())) int16Samples = std::move(samples);
}

bool AudioClip::Validate(std::size_t sampleCount) {
    if ((channels != 1 && channels != 2) || sampleRate <= 0 || sampleCount % static_cast<std::size_t>(channels) != 0) {
        Log::Error("audio", "The sound " + name + " has an unusable layout (" + std::to_string(channels) +
                                " channels, " + std::to_string(sampleRate) + " Hz, " + std::to_string(sampleCount) +
                                " samples); it stays silent");
        channels = 1;
        sampleRate = sampleRate > 0 ? sampleRate : 44100;
        frames = 0;
        return false;
    }
    frames = sampleCount / static_cast<std::size_t>(channels);
    return true;
}

float AudioClip::Length() const { return static_cast<float>(static_cast<double>(frames) / sampleRate); }

float AudioClip::Sample(std::size_t frame, int channel) const {
    const std::size_t index = frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel);
    if (!floatSamples.empty()) return floatSamples[index];
    return static_cast<float>(int16Samples[index]) / 32768.0f;
}

}  // namespace engine
