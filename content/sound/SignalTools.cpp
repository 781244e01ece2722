/*
 * Shapes finished float buffers: gain, edge ramps, a loop cross-fade, a low-pass and conversion to
 * 16-bit. The functions share no state and work on their arguments alone; SeamlessLoop and ToInt16
 * return new vectors, the others edit in place. Filtering can change the peak, so a caller that
 * wants an exact level runs RollOff before Normalize.
 */
#include "content/sound/SignalTools.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "content/sound/ResonantFilter.h"

namespace content {

void SignalTools::Normalize(std::vector<float>& samples, float peak) {
    float loudest = 0.0f;
    for (float sample : samples) loudest = std::max(loudest, std::fabs(sample));
    // Near-silence would need a huge gain, and true silence would divide by zero.
    if (loudest <= 1e-9f) return;
    const float gain = peak / loudest;
    for (float& sample : samples) sample *= gain;
}

void SignalTools::FadeEdges(std::vector<float>& samples, int channels, std::size_t fadeInFrames,
                            std::size_t fadeOutFrames) {
    const auto width = static_cast<std::size_t>(channels);
    const std::size_t frames = samples.size() / width;
    // Short clips shrink the ramps to fit; where the two overlap, both gains apply.
    fadeInFrames = std::min(fadeInFrames, frames);
    fadeOutFrames = std::min(fadeOutFrames, frames);
    for (std::size_t i = 0; i < fadeInFrames; ++i)
        for (std::size_t c = 0; c < width; ++c) samples[i * width + c] *= static_cast<float>(i) / fadeInFrames;
    for (std::size_t i = 0; i < fadeOutFrames; ++i) {
        const float gain = static_cast<float>(i) / fadeOutFrames;  // 0 on the very last frame
        for (std::size_t c = 0; c < width; ++c) samples[(frames - 1 - i) * width + c] *= gain;
    }
}

std::vector<float> SignalTools::SeamlessLoop(const std::vector<float>& signal, std::size_t loopFrames,
                                            std::size_t fadeFrames) {
    assert(signal.size() >= loopFrames + fadeFrames && "the signal must run on past the loop for the fade");
    std::vector<float> loop(signal.begin(), signal.begin() + static_cast<std::ptrdiff_t>(loopFrames));
    for (std::size_t i = 0; i < fadeFrames && i < loopFrames; ++i) {
        // The half-step keeps the fade symmetric: four frames give t = 0.125, 0.375, 0.625 and
        // 0.875.
        const float t = (static_cast<float>(i) + 0.5f) / fadeFrames;
        const float in = std::sin(t * 1.57079632679f);
        const float out = std::cos(t * 1.57079632679f);
        // Near i = 0 this is almost wholly signal[loopFrames], the sample that follows the loop's
        // last one.
        loop[i] = signal[i] * in + signal[loopFrames + i] * out;
    }
    return loop;
}

// Clamping comes before the cast, so loud samples stop at 32767 or -32767 instead of overflowing.
std::vector<std::int16_t> SignalTools::ToInt16(const std::vector<float>& samples) {
    std::vector<std::int16_t> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    return out;
}

void SignalTools::RollOff(std::vector<float>& samples, int channels, float hz, float sampleRate) {
    const auto width = static_cast<std::size_t>(std::max(channels, 1));
    // The filters carry state from sample to sample, so each channel needs its own pair.
    for (std::size_t channel = 0; channel < width; ++channel) {
        // Two second-order sections with the Butterworth Qs of the fourth order: flat, then a clean fall.
        ResonantFilter first(ResonantFilter::Mode::LowPass, hz, 0.5412f, sampleRate);
        ResonantFilter second(ResonantFilter::Mode::LowPass, hz, 1.3066f, sampleRate);
        for (std::size_t i = channel; i < samples.size(); i += width) samples[i] = second.Process(first.Process(samples[i]));
    }
}

}  // namespace content
