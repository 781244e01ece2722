#include "engine/audio/AudioLowPassFilter.h"

#include <algorithm>
#include <cmath>

namespace engine {

float AudioLowPassFilter::GainHFFor(float cutoffHz) {
    constexpr float kShelfReference = 5000.0f;  // Hz, OpenAL Soft's fixed centre of the high shelf
    const float cutoff = std::isfinite(cutoffHz) ? std::clamp(cutoffHz, 10.0f, 22000.0f) : 5000.0f;
    const float ratio = kShelfReference / cutoff;
    return std::clamp(1.0f / std::sqrt(1.0f + ratio * ratio * ratio * ratio), 0.0f, 1.0f);
}

}  // namespace engine
