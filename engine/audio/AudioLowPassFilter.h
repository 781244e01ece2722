#pragma once
// Muffles the AudioSource on the same object above a cutoff frequency (a car heard through a wall).

#include "engine/core/Component.h"

namespace engine {

class AudioLowPassFilter : public Component {
public:
    float cutoffFrequency = 5000.0f;  ///< (Hz) 10..22000; lower is more muffled

    /// OpenAL's EFX low-pass is a high shelf centred at 5 kHz, not a cutoff filter. We set its gain to what a
    /// second-order low-pass at `cutoffHz` lets through at 5 kHz: 1 / sqrt(1 + (5000 / cutoff)^4). A cutoff of
    /// 5 kHz gives 0.71, 1 kHz gives 0.04 and the shelf then removes nearly everything above a few kHz.
    static float GainHFFor(float cutoffHz);
    float GainHF() const { return GainHFFor(cutoffFrequency); }
};

}  // namespace engine
