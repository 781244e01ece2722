/*
 * Turns cutoff and resonance into the coefficients Process uses, leaving its running state alone
 * so a sweep carries on smoothly.
 */
#include "content/sound/ResonantFilter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Units.h"

namespace content {

ResonantFilter::ResonantFilter(Mode filterMode, float cutoffHz, float q, float rate)
    : mode(filterMode), sampleRate(rate) {
    Set(cutoffHz, q);
}

void ResonantFilter::Set(float cutoffHz, float q) {
    // Stays below half the sample rate, where the tangent would blow up.
    const float cutoff = std::clamp(cutoffHz, 10.0f, sampleRate * 0.45f);
    const float g = std::tan(engine::kPi * cutoff / sampleRate);
    k = 1.0f / std::max(q, 0.05f);
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

}  // namespace content
