#pragma once
// Measures of rendered sound, for the tests and tools that listen to the game's mix: level and peak in dBFS and
// the average spectrum's centroid. Sample values are floats where 1 is full scale.

#include <cstddef>
#include <span>
#include <vector>

namespace engine {

class SignalMeasures {
public:
    SignalMeasures() = delete;

    /// dBFS of a linear amplitude (an RMS or a peak); -200 for silence.
    static double Decibels(double amplitude);
    /// Root mean square of interleaved samples over frames [from, to), every channel together.
    static double Rms(std::span<const float> interleaved, int channels, std::size_t from, std::size_t to);
    /// The largest absolute sample over frames [from, to).
    static double Peak(std::span<const float> interleaved, int channels, std::size_t from, std::size_t to);
    /// One channel of interleaved samples (or their mean over all channels when `channel` is -1).
    static std::vector<float> Channel(std::span<const float> interleaved, int channels, int channel);

    /// The average magnitude spectrum of mono samples over Hann-windowed blocks of `blockSize` (a power of two),
    /// half overlapping: blockSize / 2 + 1 bins, bin k at k × sampleRate / blockSize Hz.
    static std::vector<double> AverageSpectrum(std::span<const float> mono, std::size_t blockSize = 8192);
    /// (Hz) the magnitude-weighted mean frequency of a spectrum from AverageSpectrum, over [fromHz, toHz].
    static double Centroid(const std::vector<double>& spectrum, double sampleRate, double fromHz = 20.0,
                           double toHz = 20000.0);
    /// Share (0..1) of a spectrum's power (magnitude squared) in [fromHz, toHz).
    static double PowerShare(const std::vector<double>& spectrum, double sampleRate, double fromHz, double toHz);
};

}  // namespace engine
