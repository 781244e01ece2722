#pragma once
// A resonant low-, band- or high-pass filter for the synthesised sounds (a state-variable filter in the
// trapezoidal form, which stays stable while its cutoff sweeps every few samples).

namespace content {

class ResonantFilter {
public:
    enum class Mode { LowPass, BandPass, HighPass };

    ResonantFilter(Mode mode, float cutoffHz, float q, float sampleRate);

    /// Moves the cutoff (clamped below Nyquist) and the resonance; cheap enough to call every few samples.
    void Set(float cutoffHz, float q);
    float Process(float input) {
        const float v3 = input - ic2eq;
        const float v1 = a1 * ic1eq + a2 * v3;
        const float v2 = ic2eq + a2 * ic1eq + a3 * v3;
        ic1eq = 2.0f * v1 - ic1eq;
        ic2eq = 2.0f * v2 - ic2eq;
        switch (mode) {
            case Mode::LowPass: return v2;
            case Mode::BandPass: return v1;
            case Mode::HighPass: return input - k * v1 - v2;
        }
        return v2;
    }

private:
    Mode mode;
    float sampleRate;
    float k = 1.0f;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float ic1eq = 0.0f, ic2eq = 0.0f;
};

}  // namespace content
