/*
 * Turns blocks of float samples into single figures, without keeping any state between calls. The
 * level measures read interleaved frames directly, and their linear results can go through
 * Decibels. For frequency content, Channel first yields one mono signal, AverageSpectrum runs it
 * through the local FFT, and Centroid or PowerShare reduces the bins. Those two need the sample
 * rate of the original sound, since a spectrum doesn't carry it.
 */
#include "engine/audio/SignalMeasures.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace engine {
namespace {

/// In-place radix-2 FFT; the size is a power of two.
void Fft(std::vector<std::complex<double>>& data) {
    const std::size_t n = data.size();
    // Reorders the data by bit-reversed index, which the in-place passes below rely on. j counts
    // in reverse, carrying from the top bit down: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6.
    // Swapping only when i < j keeps a pair from being swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(data[i], data[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(length));
        for (std::size_t start = 0; start < n; start += length) {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < length / 2; ++k, w *= step) {
                const std::complex<double> even = data[start + k];
                const std::complex<double> odd = data[start + k + length / 2] * w;
                data[start + k] = even + odd;
                data[start + k + length / 2] = even - odd;
            }
        }
    }
}

}  // namespace

// The floor meets the formula at 1e-10, which is -200 dB, so there is no jump; 0.5 gives about -6.
double SignalMeasures::Decibels(double amplitude) { return amplitude > 1e-10 ? 20.0 * std::log10(amplitude) : -200.0; }

double SignalMeasures::Rms(std::span<const float> interleaved, int channels, std::size_t from, std::size_t to) {
    const auto width = static_cast<std::size_t>(std::max(channels, 1));
    to = std::min(to, interleaved.size() / width);
    // Also keeps the unsigned subtraction below from wrapping and the divisor from being zero.
    if (to <= from) return 0.0;
    double sum = 0.0;
    for (std::size_t i = from * width; i < to * width; ++i) sum += double(interleaved[i]) * interleaved[i];
    return std::sqrt(sum / double((to - from) * width));
}

double SignalMeasures::Peak(std::span<const float> interleaved, int channels, std::size_t from, std::size_t to) {
    const auto width = static_cast<std::size_t>(std::max(channels, 1));
    to = std::min(to, interleaved.size() / width);
    double peak = 0.0;
    for (std::size_t i = from * width; i < to * width; ++i) peak = std::max(peak, double(std::fabs(interleaved[i])));
    return peak;
}

std::vector<float> SignalMeasures::Channel(std::span<const float> interleaved, int channels, int channel) {
    const auto width = static_cast<std::size_t>(std::max(channels, 1));
    std::vector<float> out(interleaved.size() / width);
    for (std::size_t frame = 0; frame < out.size(); ++frame) {
        // Any negative channel selects the mean, where opposite signals cancel: 1 and -1 give 0.
        if (channel >= 0) {
            out[frame] = interleaved[frame * width + static_cast<std::size_t>(channel)];
            continue;
        }
        float sum = 0.0f;
        for (std::size_t c = 0; c < width; ++c) sum += interleaved[frame * width + c];
        out[frame] = sum / static_cast<float>(width);
    }
    return out;
}

std::vector<double> SignalMeasures::AverageSpectrum(std::span<const float> mono, std::size_t blockSize) {
    std::vector<double> spectrum(blockSize / 2 + 1, 0.0);
    // Unusable input yields an all-zero spectrum; past this check at least one block fits, so the
    // division by blocks is sound.
    if (blockSize < 2 || (blockSize & (blockSize - 1)) != 0 || mono.size() < blockSize) return spectrum;
    std::vector<double> window(blockSize);
    for (std::size_t i = 0; i < blockSize; ++i)
        window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(blockSize));
    std::vector<std::complex<double>> block(blockSize);
    int blocks = 0;
    // A tail shorter than a block is left out: 20000 samples at 8192 give three blocks and leave
    // 3616 unread.
    for (std::size_t start = 0; start + blockSize <= mono.size(); start += blockSize / 2, ++blocks) {
        for (std::size_t i = 0; i < blockSize; ++i) block[i] = window[i] * mono[start + i];
        Fft(block);
        for (std::size_t k = 0; k < spectrum.size(); ++k) spectrum[k] += std::abs(block[k]);
    }
    for (double& bin : spectrum) bin /= blocks;
    return spectrum;
}

double SignalMeasures::Centroid(const std::vector<double>& spectrum, double sampleRate, double fromHz, double toHz) {
    if (spectrum.size() < 2) return 0.0;
    // Recovers the block size from the bin count: 4097 bins mean 8192 samples, about 5.86 Hz per
    // bin at 48 kHz.
    const double binHz = sampleRate / (2.0 * double(spectrum.size() - 1));
    double weighted = 0.0, total = 0.0;
    for (std::size_t k = 0; k < spectrum.size(); ++k) {
        const double hz = double(k) * binHz;
        if (hz < fromHz || hz > toHz) continue;
        weighted += hz * spectrum[k];
        total += spectrum[k];
    }
    return total > 0.0 ? weighted / total : 0.0;
}

double SignalMeasures::PowerShare(const std::vector<double>& spectrum, double sampleRate, double fromHz, double toHz) {
    if (spectrum.size() < 2) return 0.0;
    const double binHz = sampleRate / (2.0 * double(spectrum.size() - 1));
    double above = 0.0, total = 0.0;
    // Starts at bin 1 so a constant offset counts in neither sum.
    for (std::size_t k = 1; k < spectrum.size(); ++k) {
        const double power = spectrum[k] * spectrum[k];
        total += power;
        if (double(k) * binHz >= fromHz && double(k) * binHz < toHz) above += power;
    }
    return total > 0.0 ? above / total : 0.0;
}

}  // namespace engine
