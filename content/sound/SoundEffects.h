#pragma once
// The game's effect sounds, synthesised from seeded noise and oscillators: crashes, the results screen's
// whoosh, tick and click, and the tyre squeal the car loops while it slides. The engines are EngineSound's.

#include <cstddef>
#include <vector>

namespace content {

class SoundEffects {
public:
    static constexpr int kSampleRate = 44100;  ///< (Hz) every effect is mono at this rate

    // (s) how long each effect lasts, known before it is synthesised so that its clip can be timed without it.
    static constexpr float kLabelSlideSeconds = 0.45f;
    static constexpr float kCountingSeconds = 0.06f;
    static constexpr float kClickSeconds = 0.09f;
    static constexpr float kTyreSquealSeconds = 2.0f;
    /// (s) of Crash(variant).
    static constexpr float CrashSeconds(int variant) {
        switch (variant) {
            case 2: return 1.4f;
            case 3: return 1.5f;
            case 4: return 1.9f;
            default: return 1.2f;
        }
    }
    /// Sample frames of an effect that lasts `seconds`: the size of what the functions below return.
    static constexpr std::size_t Frames(float seconds) {
        return static_cast<std::size_t>(seconds * static_cast<float>(kSampleRate));
    }

    /// variant 1: a heavy thud; 2: crumpling metal; 3: glass and plastic; 4: a bang and a scrape.
    static std::vector<float> Crash(int variant);
    /// A filtered-noise whoosh for a label sliding in.
    static std::vector<float> LabelSlide();
    /// One short tick of the score counting up.
    static std::vector<float> Counting();
    /// A button press.
    static std::vector<float> Click();
    /// Tyre screech that loops without a seam.
    static std::vector<float> TyreSqueal();
};

}  // namespace content
