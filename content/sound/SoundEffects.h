#pragma once
// The game's effect sounds, synthesised from seeded noise and oscillators: crashes, the results screen's
// whoosh, tick and click, and the two loops the car plays all the time (engine and tyre squeal).

#include <vector>

namespace content {

class SoundEffects {
public:
    static constexpr int kSampleRate = 44100;  ///< (Hz) every effect is mono at this rate

    /// variant 1: a heavy thud; 2: crumpling metal; 3: glass and plastic; 4: a bang and a scrape.
    static std::vector<float> Crash(int variant);
    /// A filtered-noise whoosh for a label sliding in (0.45 s).
    static std::vector<float> LabelSlide();
    /// One short tick of the score counting up (0.06 s).
    static std::vector<float> Counting();
    /// A button press (0.09 s).
    static std::vector<float> Click();
    /// One second of engine at about 3600 rpm, exactly periodic, to loop at any pitch (the revs).
    static std::vector<float> EngineLoop();
    /// Two seconds of tyre screech that loops without a seam.
    static std::vector<float> TyreSqueal();
};

}  // namespace content
