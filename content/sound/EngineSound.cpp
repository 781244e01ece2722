#include "content/sound/EngineSound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "content/sound/ResonantFilter.h"
#include "content/sound/SynthRandom.h"
#include "engine/audio/AudioClips.h"

namespace content {
namespace {

using Mode = ResonantFilter::Mode;
constexpr double kRate = EngineSound::kSampleRate;
constexpr double kCycleTurns = 2.0;        // a four-stroke engine fires every cylinder once in two turns
constexpr double kLoopSeconds = 1.0;       // about; a whole number of cycles
constexpr double kBlowdownDegrees = 50.0;  // of crank angle: how long an exhaust pulse rings down
constexpr float kCeiling = 0.6f;           // the loops' peaks stay under this

/// Sample frames of one engine cycle at this rpm, a whole number.
std::size_t CycleFrames(float rpm) {
    const double frames = kRate * 60.0 * kCycleTurns / std::max(static_cast<double>(rpm), 60.0);
    return static_cast<std::size_t>(std::max(1.0, std::round(frames)));
}

/// The engine's own irregularities, the same on and off the throttle so its two loops of a band line up.
struct Firing {
    std::vector<float> offset;    // of a firing interval, early or late
    std::vector<float> strength;  // how hard each cylinder pulls
};

Firing FiringOf(const vehicle::EngineSoundSettings& settings) {
    const int cylinders = std::clamp(settings.cylinders, 1, 16);
    const float uneven = std::clamp(settings.firingUnevenness, 0.0f, 1.0f);
    SynthRandom random(0xF1E1 + static_cast<std::uint64_t>(cylinders) * 7919);
    Firing firing;
    for (int c = 0; c < cylinders; ++c) {
        firing.offset.push_back(0.22f * uneven * random.Bipolar());
        firing.strength.push_back(1.0f + 0.45f * uneven * random.Bipolar());
    }
    return firing;
}

}  // namespace

std::vector<float> EngineSound::BandRpms(float idleRpm, float maxRpm) {
    const double low = std::max(static_cast<double>(idleRpm), 300.0);
    const double high = std::max(static_cast<double>(maxRpm), low * 1.5);
    std::vector<float> bands;
    for (int i = 0; i < kBands; ++i) {
        const double rpm = low * std::pow(high / low, static_cast<double>(i) / (kBands - 1));
        bands.push_back(
            static_cast<float>(kRate * 60.0 * kCycleTurns / static_cast<double>(CycleFrames(static_cast<float>(rpm)))));
    }
    return bands;
}

std::size_t EngineSound::LoopFrames(float bandRpm) {
    const std::size_t cycle = CycleFrames(bandRpm);
    const auto cycles =
        static_cast<std::size_t>(std::max(1.0, std::round(kLoopSeconds * kRate / static_cast<double>(cycle))));
    return cycle * cycles;
}

std::vector<float> EngineSound::Loop(const vehicle::EngineSoundSettings& settings, float bandRpm, bool onLoad) {
    const std::size_t cycle = CycleFrames(bandRpm);
    const std::size_t frames = LoopFrames(bandRpm);
    const Firing firing = FiringOf(settings);
    const std::size_t cylinders = firing.offset.size();
    const double interval = static_cast<double>(cycle) / static_cast<double>(cylinders);
    const float rasp = std::clamp(settings.exhaustRasp, 0.0f, 1.0f);
    const float intakeLevel = std::clamp(settings.intakeLevel, 0.0f, 1.0f);
    const double rpm = kRate * 60.0 * kCycleTurns / static_cast<double>(cycle);

    // The exhaust pulses: a valve opening (sharp under load, soft when the throttle is shut) and a ring-down that
    // takes a fixed angle of the crank.
    const double attack = kRate * (onLoad ? 0.00012 * (1.6 - rasp) : 0.0009);
    const double decay = kRate * std::max(0.0004, kBlowdownDegrees / (360.0 * rpm / 60.0)) * (onLoad ? 1.0 : 1.3);
    const double amplitude = onLoad ? 1.0 : 0.4;
    std::vector<float> pulses(frames, 0.0f);
    const auto span = static_cast<std::size_t>(std::ceil(8.0 * decay + 4.0 * attack));
    for (std::size_t start = 0; start < frames; start += cycle) {
        for (std::size_t c = 0; c < cylinders; ++c) {
            const double at = static_cast<double>(start) + (static_cast<double>(c) + firing.offset[c]) * interval;
            const auto first = static_cast<std::size_t>(std::max(0.0, std::ceil(at)));
            for (std::size_t i = first; i < first + span; ++i) {
                const double t = static_cast<double>(i) - at;
                const double shape = (1.0 - std::exp(-t / attack)) * std::exp(-t / decay);
                pulses[i % frames] += static_cast<float>(amplitude * firing.strength[c] * shape);
            }
        }
    }

    // Noise that repeats with the loop, so the loop joins itself once the filters have settled.
    SynthRandom random(0xE9619E);
    std::vector<float> noise(frames);
    for (float& sample : noise) sample = random.Bipolar();

    const float rate = static_cast<float>(kRate);
    ResonantFilter body(Mode::BandPass, settings.exhaustHz, 1.4f, rate);
    ResonantFilter pipe(Mode::BandPass, settings.exhaustHz * 2.7f, 3.0f, rate);
    ResonantFilter muffler(Mode::LowPass, onLoad ? 1200.0f + 3500.0f * rasp : 700.0f + 900.0f * rasp, 0.7f, rate);
    ResonantFilter intake(Mode::BandPass, settings.intakeHz, 2.0f, rate);
    ResonantFilter grit(Mode::BandPass, 1500.0f + 1200.0f * rasp, 0.8f, rate);
    ResonantFilter air(Mode::LowPass, onLoad ? 7000.0f : 4000.0f, 0.7f, rate);
    ResonantFilter dc(Mode::HighPass, 30.0f, 0.7f, rate);
    const float intakeGain = 1.5f * intakeLevel * (onLoad ? 1.0f : 0.35f);
    const float gritGain = onLoad ? 0.1f + 0.4f * rasp : 0.06f;
    std::vector<float> out(frames);
    for (int pass = 0; pass < 2; ++pass) {  // the first pass only settles the filters
        for (std::size_t i = 0; i < frames; ++i) {
            const float x = pulses[i];
            const float y = body.Process(x) + 0.45f * pipe.Process(x) + 0.6f * muffler.Process(x) +
                            intakeGain * intake.Process(x) + gritGain * grit.Process(noise[i] * x);
            out[i] = dc.Process(air.Process(y));
        }
    }

    // To its level, then through a soft ceiling: the exhaust's sharpest pulses are rounded off as a real
    // pipe's are, which leaves headroom for several cars and a squeal at once.
    double squares = 0.0;
    for (float sample : out) squares += double(sample) * sample;
    const double rms = std::sqrt(squares / static_cast<double>(frames));
    if (rms > 1e-9) {
        const auto gain = static_cast<float>((onLoad ? 0.25 : 0.14) / rms);
        for (float& sample : out) sample = kCeiling * std::tanh(gain * sample / kCeiling);
    }
    return out;
}

std::vector<EngineSound::Layer> EngineSound::Blend(const std::vector<float>& bandRpms, float rpm, float load) {
    std::vector<Layer> layers;
    if (bandRpms.empty() || !std::isfinite(rpm)) return layers;
    rpm = std::max(rpm, 1.0f);
    load = std::isfinite(load) ? std::clamp(load, 0.0f, 1.0f) : 0.0f;
    std::size_t low = 0, high = 0;
    float across = 0.0f;  // 0 at the lower band .. 1 at the upper, in pitch
    if (rpm >= bandRpms.back()) {
        low = high = bandRpms.size() - 1;
    } else if (rpm > bandRpms.front()) {
        while (low + 1 < bandRpms.size() && bandRpms[low + 1] <= rpm) ++low;
        high = low + 1;
        across = std::log(rpm / bandRpms[low]) / std::log(bandRpms[high] / bandRpms[low]);
    }
    constexpr float kQuarter = std::numbers::pi_v<float> / 2.0f;
    const float bandGain[2] = {std::cos(across * kQuarter), std::sin(across * kQuarter)};
    const float loadGain[2] = {std::cos(load * kQuarter), std::sin(load * kQuarter)};  // off, on
    for (int side = 0; side < (high == low ? 1 : 2); ++side) {
        const std::size_t band = side == 0 ? low : high;
        const float gainOfBand = high == low ? 1.0f : bandGain[side];
        for (int on = 0; on < 2; ++on) {
            const float gain = gainOfBand * loadGain[on];
            if (gain < 1e-3f) continue;
            layers.push_back({band, on == 1, gain, std::clamp(rpm / bandRpms[band], 0.25f, 4.0f)});
        }
    }
    return layers;
}

EngineSoundBank EngineSoundFor(const std::string& car, const vehicle::EngineSoundSettings& settings, float idleRpm,
                               float maxRpm) {
    EngineSoundBank bank;
    bank.bandRpms = EngineSound::BandRpms(idleRpm, maxRpm);
    for (std::size_t band = 0; band < bank.bandRpms.size(); ++band) {
        for (const bool onLoad : {true, false}) {
            const std::string name = "engine/" + car + "/" + std::to_string(band) + (onLoad ? "/on" : "/off");
            std::shared_ptr<const engine::AudioClip> clip = engine::AudioClips::Get(name);
            if (!clip) {
                const float rpm = bank.bandRpms[band];
                clip =
                    std::make_shared<engine::AudioClip>(name, 1, EngineSound::kSampleRate, EngineSound::LoopFrames(rpm),
                                                        engine::AudioClip::FloatRenderer([settings, rpm, onLoad] {
                                                            return EngineSound::Loop(settings, rpm, onLoad);
                                                        }));
                engine::AudioClips::Register(name, clip);
            }
            (onLoad ? bank.onLoad : bank.offLoad).push_back(std::move(clip));
        }
    }
    return bank;
}

}  // namespace content
