#pragma once
// Thins out the AudioSource on the same object below a cutoff frequency (a tinny radio, a distant crash).

#include "engine/core/Component.h"

namespace engine {

class AudioHighPassFilter : public Component {
public:
    float cutoffFrequency = 5000.0f;  ///< (Hz) 10..22000; higher removes more of the low end
    /// Kept as the game sets it; OpenAL's EFX filters are shelves without resonance, so it is not heard.
    float resonanceQ = 1.0f;

    /// OpenAL's EFX high-pass is a low shelf centred at 250 Hz. We set its gain to what a second-order
    /// high-pass at `cutoffHz` lets through at 250 Hz: 1 / sqrt(1 + (cutoff / 250)^4). A cutoff of 250 Hz gives
    /// 0.71, 1 kHz gives 0.06, and cutoffs far below 250 Hz leave the sound as it is.
    static float GainLFFor(float cutoffHz);
    float GainLF() const { return GainLFFor(cutoffFrequency); }
};

}  // namespace engine
