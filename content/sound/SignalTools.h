#pragma once
// Finishing touches shared by the synthesised sounds: level, edges, and seamless loop points.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace content {

class SignalTools {
public:
    /// Scales so the loudest sample is `peak` (a silent signal is left alone).
    static void Normalize(std::vector<float>& samples, float peak);
    /// Ramps the first and last frames of interleaved audio to and from zero, so a clip never starts or ends
    /// on a click.
    static void FadeEdges(std::vector<float>& samples, int channels, std::size_t fadeInFrames, std::size_t fadeOutFrames);
    /// Turns loopFrames + fadeFrames of mono signal into a loop of loopFrames: the overhang is cross-faded
    /// (equal power, for uncorrelated material such as noise) into the start, so the last sample runs on into
    /// the first as in the original signal.
    static std::vector<float> SeamlessLoop(const std::vector<float>& signal, std::size_t loopFrames, std::size_t fadeFrames);
    /// Rolls interleaved audio off above `hz` at 24 dB an octave (a fourth-order Butterworth low-pass), as the
    /// air, a speaker cone or a cymbal's own metal would: bright sounds keep their edge without a hiss to 22 kHz.
    static void RollOff(std::vector<float>& samples, int channels, float hz, float sampleRate);
    /// -1..1 to 16-bit, rounded and clamped.
    static std::vector<std::int16_t> ToInt16(const std::vector<float>& samples);
};

}  // namespace content
