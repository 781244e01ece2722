#pragma once
// A car's engine, synthesised from its EngineSoundSettings: loops made for bands of engine speed from idle to
// the rev limit, each once on the throttle (load: sharp exhaust pulses, rasp and intake roar) and once off it
// (soft pulses, a burble), and the blend that crossfades them by engine speed and load. A loop is only ever
// pitched to the speeds around its own band, so the exhaust's and intake's resonances stay where they are in
// hertz while the firing note moves past them: the engine's timbre changes with its speed, as a real one does.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "kits/vehicle/EngineSoundSettings.h"

namespace content {

class EngineSound {
public:
    static constexpr int kSampleRate = 44100;  ///< (Hz) the loops are mono at this rate
    static constexpr int kBands = 6;

    /// (rpm) the bands' centres from idle to the limit, evenly apart in pitch, each nudged so that one engine
    /// cycle (two turns of the crank) is a whole number of samples.
    static std::vector<float> BandRpms(float idleRpm, float maxRpm);
    /// Sample frames of the loop at a band's rpm: a whole number of engine cycles, about one second.
    static std::size_t LoopFrames(float bandRpm);
    /// One loop at a band's rpm (a value from BandRpms), exactly periodic over LoopFrames(bandRpm).
    static std::vector<float> Loop(const vehicle::EngineSoundSettings& settings, float bandRpm, bool onLoad);

    /// One loop to play and how: its band, on or off the throttle, its gain (0..1) and its pitch.
    struct Layer {
        std::size_t band = 0;
        bool onLoad = false;
        float gain = 0.0f;
        float pitch = 1.0f;
    };
    /// The loops heard at this engine speed (rpm) and load (0 off the throttle .. 1 full), at most four: the two
    /// bands either side crossfaded in pitch, each with its on- and off-throttle loop, all at equal power.
    static std::vector<Layer> Blend(const std::vector<float>& bandRpms, float rpm, float load);
};

/// A car's engine loops as deferred clips, band by band.
struct EngineSoundBank {
    std::vector<float> bandRpms;
    std::vector<std::shared_ptr<const engine::AudioClip>> onLoad;
    std::vector<std::shared_ptr<const engine::AudioClip>> offLoad;
};

/// The loops of the car called `car` with these settings and rev range, registered in engine::AudioClips under
/// "engine/<car>/<band>/on" and ".../off" the first time they are asked for and found there afterwards.
EngineSoundBank EngineSoundFor(const std::string& car, const vehicle::EngineSoundSettings& settings, float idleRpm,
                               float maxRpm);

}  // namespace content
