/*
 * Computes mono clips in memory, so the tests need no sound files and get the same samples for the
 * same arguments; the clips are shared and const, so several sources can play one.
 */
#pragma once
// Clips for the sound tests, made in code: a sine tone and white noise from a fixed seed.

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace testing_support {

inline std::shared_ptr<const engine::AudioClip> SineClip(float seconds, float hz = 440.0f, float amplitude = 0.5f,
                                                         int rate = 48000) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
    // The phase is worked out from the index in double precision, so no rounding error builds up
    // along the clip.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return std::make_shared<engine::AudioClip>("sine", 1, rate, std::move(samples));
}

inline std::shared_ptr<const engine::AudioClip> NoiseClip(float seconds, float amplitude = 0.5f, int rate = 48000) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
    // Must not be 0: the shifts and XORs below would then yield 0 forever.
    std::uint32_t state = 0x9E3779B9u;
    for (float& sample : samples) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Scales the 32-bit state to the range from -amplitude to amplitude.
        sample = amplitude * (static_cast<float>(state) / 4294967295.0f * 2.0f - 1.0f);
    }
    return std::make_shared<engine::AudioClip>("noise", 1, rate, std::move(samples));
}

}  // namespace testing_support
