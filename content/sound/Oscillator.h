#pragma once
// A band-limited oscillator for the synthesised sounds: sine, saw, square and triangle from a running phase.
// Saw and square use polyBLEP corrections so high notes do not alias into a hiss.

#include <cmath>

#include "engine/core/Units.h"

namespace content {

class Oscillator {
public:
    enum class Wave { Sine, Saw, Square, Triangle };

    explicit Oscillator(Wave wave = Wave::Sine, float startPhase = 0.0f) : wave(wave), phase(startPhase) {}

    /// The next sample (-1..1) at `hz`, for a mix at `sampleRate`.
    float Next(float hz, float sampleRate) {
        const float step = hz / sampleRate;
        float out = 0.0f;
        switch (wave) {
            case Wave::Sine: out = std::sin(phase * engine::kTwoPi); break;
            case Wave::Saw: out = 2.0f * phase - 1.0f - PolyBlep(phase, step); break;
            case Wave::Square: {
                float half = phase + 0.5f;
                if (half >= 1.0f) half -= 1.0f;
                out = (phase < 0.5f ? 1.0f : -1.0f) + PolyBlep(phase, step) - PolyBlep(half, step);
                break;
            }
            case Wave::Triangle: out = 4.0f * std::fabs(phase - 0.5f) - 1.0f; break;
        }
        phase += step;
        phase -= std::floor(phase);
        return out;
    }

    float Phase() const { return phase; }

private:
    /// Smooths the jump of a saw edge over the sample either side of it.
    static float PolyBlep(float t, float dt) {
        if (dt <= 0.0f) return 0.0f;
        if (t < dt) {
            t /= dt;
            return t + t - t * t - 1.0f;
        }
        if (t > 1.0f - dt) {
            t = (t - 1.0f) / dt;
            return t * t + t + t + 1.0f;
        }
        return 0.0f;
    }

    Wave wave;
    float phase;  // 0..1
};

}  // namespace content
