/*
 * Builds short mono sounds sample by sample from sines and filtered noise. A recipe allocates a
 * zeroed buffer sized in seconds, mixes its layers into it, partly through helpers that add to
 * what is already there, and hands the result to Finish for roll-off, level and fades. Crash picks
 * one of four recipes by number. TyreSqueal has to loop, so it joins its own ends and does not go
 * through Finish. The layers of a recipe draw from one random generator in turn, so adding,
 * removing or reordering a layer also changes the noise of those after it.
 */
#include "content/sound/SoundEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>

#include "content/sound/Oscillator.h"
#include "content/sound/ResonantFilter.h"
#include "content/sound/SignalTools.h"
#include "content/sound/SynthRandom.h"
#include "engine/core/Units.h"

namespace content {
namespace {

using Mode = ResonantFilter::Mode;
constexpr float kRate = static_cast<float>(SoundEffects::kSampleRate);
using engine::kTwoPi;
constexpr int kFilterUpdate = 32;  // samples between cutoff moves of a swept filter

std::size_t Frames(float seconds) { return SoundEffects::Frames(seconds); }

/// A falling sine "thump": the body of an impact.
void AddThump(std::vector<float>& out, float start, float fromHz, float toHz, float sweep, float decay, float gain) {
    // Phase is summed in cycles because the pitch moves: multiplying the current frequency by t
    // would bend the glide. Double precision keeps the long sum accurate.
    double phase = 0.0;
    for (std::size_t i = Frames(start); i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate - start;
        const float envelope = std::exp(-t / decay);
        // The envelope falls below 1e-4 after about 9.2 decays, so a decay of 0.12 s stops after
        // some 1.1 s, or sooner at the end of the buffer.
        if (envelope < 1e-4f) break;
        // The pitch closes in on toHz exponentially: from 95 to 38 Hz, about 59 Hz is left after
        // one sweep time.
        phase += (toHz + (fromHz - toHz) * std::exp(-t / sweep)) / kRate;
        out[i] += gain * envelope * static_cast<float>(std::sin(kTwoPi * phase));
    }
}

/// A burst of filtered noise with an exponential decay.
void AddNoiseBurst(std::vector<float>& out, SynthRandom& random, Mode mode, float start, float cutoffHz, float q,
                   float attack, float decay, float gain) {
    ResonantFilter filter(mode, cutoffHz, q, kRate);
    for (std::size_t i = Frames(start); i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate - start;
        const float envelope = std::min(1.0f, t / attack) * std::exp(-t / decay);
        // The envelope also starts at zero, so without the attack test the loop would quit on its
        // first sample.
        if (t > attack && envelope < 1e-4f) break;
        out[i] += gain * envelope * filter.Process(random.Bipolar());
    }
}

/// A ringing partial: a struck sheet of metal or a glass shard.
void AddRing(std::vector<float>& out, float start, float hz, float decay, float gain, float phase = 0.0f) {
    // Multiplying by a fixed rotation advances the sine by one sample without calling sin each
    // time. Its imaginary part is the output, so a phase of 0 (in radians) starts the ring from
    // zero.
    const std::complex<double> step = std::polar(1.0, static_cast<double>(kTwoPi) * hz / kRate);
    std::complex<double> rotor = std::polar(1.0, static_cast<double>(phase));
    for (std::size_t i = Frames(start); i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate - start;
        const float envelope = std::exp(-t / decay);
        if (envelope < 1e-4f) break;
        out[i] += gain * envelope * static_cast<float>(rotor.imag());
        rotor *= step;
    }
}

constexpr float kEffectRollOff = 9000.0f;  // (Hz) the top of every effect: glass and metal included

// The order matters: the roll-off changes the peak, so levelling follows it, and the fades come
// last so that the edges really reach zero. The fades only lower samples, so the peak is never
// exceeded.
std::vector<float> Finish(std::vector<float> samples, float peak, float fadeOutSeconds) {
    SignalTools::RollOff(samples, 1, kEffectRollOff, kRate);
    SignalTools::Normalize(samples, peak);
    SignalTools::FadeEdges(samples, 1, Frames(0.001f), Frames(fadeOutSeconds));
    return samples;
}

std::vector<float> HeavyThud() {
    SynthRandom random(0xC4A51);
    std::vector<float> out(Frames(SoundEffects::CrashSeconds(1)));
    AddThump(out, 0.0f, 95.0f, 38.0f, 0.08f, 0.35f, 0.9f);
    ResonantFilter body(Mode::LowPass, 3000.0f, 0.9f, kRate);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        // The cutoff drops from 3200 Hz at the start to about 1300 Hz after 0.12 s and settles
        // towards 200 Hz, so the noise darkens as it dies away.
        if (i % kFilterUpdate == 0) body.Set(200.0f + 3000.0f * std::exp(-t / 0.12f), 0.9f);
        out[i] += 1.6f * std::exp(-t / 0.25f) * body.Process(random.Bipolar());
    }
    for (int grain = 0; grain < 7; ++grain)  // debris settling
        AddNoiseBurst(out, random, Mode::BandPass, random.Range(0.08f, 0.7f), random.Range(1000.0f, 4000.0f), 2.0f,
                      0.002f, random.Range(0.01f, 0.03f), random.Range(0.3f, 0.7f));
    return Finish(std::move(out), 0.9f, 0.05f);
}

std::vector<float> CrumplingMetal() {
    SynthRandom random(0xC4A52);
    std::vector<float> out(Frames(SoundEffects::CrashSeconds(2)));
    AddThump(out, 0.0f, 110.0f, 60.0f, 0.03f, 0.12f, 0.6f);
    AddNoiseBurst(out, random, Mode::HighPass, 0.0f, 800.0f, 0.7f, 0.0005f, 0.03f, 0.9f);
    AddNoiseBurst(out, random, Mode::BandPass, 0.0f, 1200.0f, 1.5f, 0.002f, 0.4f, 1.2f);
    // Inharmonic partials in slightly detuned pairs: the beating is what makes it sound like sheet metal.
    const std::array<float, 6> partials{430.0f, 1127.0f, 1893.0f, 2711.0f, 3580.0f, 4410.0f};
    // These tables run parallel to the partials by index. Higher partials die sooner: 0.9 s at 430
    // Hz against 0.2 s at 4410 Hz.
    const std::array<float, 6> decays{0.9f, 0.6f, 0.5f, 0.35f, 0.25f, 0.2f};
    const std::array<float, 6> gains{0.5f, 0.4f, 0.35f, 0.3f, 0.2f, 0.15f};
    for (std::size_t p = 0; p < partials.size(); ++p) {
        // The two rings of a pair lie 3 Hz apart and so beat three times a second. Equal gain and
        // decay keep the beating deep, and random phases stop all twelve rings from starting in
        // step.
        AddRing(out, 0.0f, partials[p], decays[p], gains[p] * 0.3f, random.Range(0.0f, kTwoPi));
        AddRing(out, 0.0f, partials[p] + 3.0f, decays[p], gains[p] * 0.3f, random.Range(0.0f, kTwoPi));
    }
    for (int crunch = 0; crunch < 5; ++crunch)  // the panel folding a moment later
        AddNoiseBurst(out, random, Mode::BandPass, random.Range(0.05f, 0.35f), random.Range(600.0f, 2500.0f), 1.2f,
                      0.001f, 0.04f, random.Range(0.3f, 0.6f));
    return Finish(std::move(out), 0.9f, 0.08f);
}

std::vector<float> GlassAndPlastic() {
    SynthRandom random(0xC4A53);
    std::vector<float> out(Frames(SoundEffects::CrashSeconds(3)));
    AddThump(out, 0.0f, 90.0f, 55.0f, 0.04f, 0.15f, 0.7f);
    AddNoiseBurst(out, random, Mode::HighPass, 0.0f, 3000.0f, 0.7f, 0.0005f, 0.15f, 0.9f);
    // A shard that starts beyond the buffer adds nothing, as the loop in AddRing never runs.
    for (int shard = 0; shard < 40; ++shard) {
        // Most shards land early; the last ones trickle down.
        const float start = 0.02f + 1.1f * random.Unit() * random.Unit();
        // Later shards are quieter: one at 0.02 s has a gain of about 0.34, one at 0.5 s about
        // 0.13.
        const float loudness = 0.35f * std::exp(-start / 0.5f);
        AddRing(out, start, random.Range(2500.0f, 7000.0f), random.Range(0.02f, 0.06f), loudness,
                random.Range(0.0f, kTwoPi));
    }
    return Finish(std::move(out), 0.9f, 0.08f);
}

std::vector<float> BangAndScrape() {
    SynthRandom random(0xC4A54);
    std::vector<float> out(Frames(SoundEffects::CrashSeconds(4)));
    AddThump(out, 0.0f, 120.0f, 70.0f, 0.03f, 0.15f, 0.8f);
    AddNoiseBurst(out, random, Mode::LowPass, 0.0f, 1500.0f, 0.8f, 0.0005f, 0.08f, 1.0f);
    ResonantFilter scrape(Mode::BandPass, 1000.0f, 3.0f, kRate);
    float centre = 1000.0f, drift = 0.0f, grit = 1.0f;
    // The scrape begins 0.06 s in, behind the bang. Until i first reaches a multiple of
    // kFilterUpdate, the starting centre and grit apply.
    for (std::size_t i = Frames(0.06f); i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        if (i % kFilterUpdate == 0) {
            drift = 0.97f * drift + 0.03f * random.Bipolar();  // smoothed random walk of the scraping pitch
            // The step is a proportion of the centre, so the pitch moves evenly at any height; the
            // clamp stops the walk from wandering out of the scraping range.
            centre = std::clamp(centre * (1.0f + 0.05f * drift), 700.0f, 1600.0f);
            scrape.Set(centre, 3.0f);
            grit = 0.6f + 0.4f * random.Unit();  // the surface is not even
        }
        // Time is counted from the scrape's own start: a linear rise over 0.1 s, multiplied by a
        // decay that is already running, so it never quite reaches 1.
        const float envelope = std::min(1.0f, (t - 0.06f) / 0.1f) * std::exp(-(t - 0.06f) / 0.6f);
        out[i] += 1.4f * envelope * grit * scrape.Process(random.Bipolar());
    }
    return Finish(std::move(out), 0.9f, 0.1f);
}

}  // namespace

// Any number other than 2, 3 or 4 gives the heavy thud, at the length of variant 1.
std::vector<float> SoundEffects::Crash(int variant) {
    switch (variant) {
        case 2: return CrumplingMetal();
        case 3: return GlassAndPlastic();
        case 4: return BangAndScrape();
        default: return HeavyThud();
    }
}

std::vector<float> SoundEffects::LabelSlide() {
    SynthRandom random(0x5117E);
    std::vector<float> out(Frames(kLabelSlideSeconds));
    ResonantFilter air(Mode::BandPass, 400.0f, 1.2f, kRate);
    ResonantFilter body(Mode::LowPass, 500.0f, 0.7f, kRate);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(out.size());
        const float swell = std::sin(engine::kPi * x);
        // The power makes the sweep even in octaves, three of them: a swell of 0.5 gives about
        // 1130 Hz, not the midpoint in hertz.
        if (i % kFilterUpdate == 0) air.Set(400.0f * std::pow(8.0f, swell), 1.2f);  // 400 Hz up to 3.2 kHz and back
        // Zero at the start and loudest near x = 0.32, so the volume peaks before the pitch does
        // at x = 0.5.
        const float envelope = std::pow(x, 0.7f) * std::pow(1.0f - x, 1.5f);
        // One draw feeds both filters, so the bright and dull bands belong to the same noise.
        const float noise = random.Bipolar();
        out[i] = envelope * (air.Process(noise) + 0.5f * body.Process(noise));
    }
    return Finish(std::move(out), 0.7f, 0.02f);
}

std::vector<float> SoundEffects::Counting() {
    SynthRandom random(0x71C);
    std::vector<float> out(Frames(kCountingSeconds));
    AddRing(out, 0.0f, 1850.0f, 0.009f, 1.0f);
    AddRing(out, 0.0f, 3700.0f, 0.005f, 0.5f);
    // A burst of raw noise gives the tick its attack. The loop has no check against out.size(), so
    // kCountingSeconds must stay above 1.5 ms.
    for (std::size_t i = 0; i < Frames(0.0015f); ++i) out[i] += 0.4f * random.Bipolar();
    return Finish(std::move(out), 0.6f, 0.01f);
}

std::vector<float> SoundEffects::Click() {
    SynthRandom random(0xC11C);
    std::vector<float> out(Frames(kClickSeconds));
    // The two rings are not in a whole-number ratio, which keeps the click from sounding like a
    // note.
    AddRing(out, 0.0f, 1100.0f, 0.015f, 1.0f);
    AddRing(out, 0.0f, 2600.0f, 0.008f, 0.6f);
    AddNoiseBurst(out, random, Mode::HighPass, 0.0f, 2000.0f, 0.7f, 0.0002f, 0.002f, 0.8f);
    return Finish(std::move(out), 0.7f, 0.015f);
}

std::vector<float> SoundEffects::TyreSqueal() {
    // The screech's wobbles are whole cycles per loop and its mean pitch a whole number of cycles, so the
    // tone joins itself exactly; the hiss under it is cross-faded.
    constexpr std::size_t kLoop = Frames(kTyreSquealSeconds);
    static_assert(kLoop % kSampleRate == 0, "the wobbles repeat exactly only over whole seconds");
    constexpr double kTwoPiD = 2.0 * std::numbers::pi;  // the squeal is synthesised in double precision
    SynthRandom random(0x5AEA1);
    // Random phases shift where each wobble starts, not its period, so the loop still closes.
    const double wobblePhase[4] = {random.Range(0.0f, kTwoPi), random.Range(0.0f, kTwoPi), random.Range(0.0f, kTwoPi),
                                   random.Range(0.0f, kTwoPi)};
    double phaseA = 0.0, phaseB = 0.0;
    std::vector<float> tone(kLoop);
    for (std::size_t i = 0; i < kLoop; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double wobble = 60.0 * std::sin(kTwoPiD * 1.0 * t + wobblePhase[0]) +
                              30.0 * std::sin(kTwoPiD * 3.0 * t + wobblePhase[1]) +
                              20.0 * std::sin(kTwoPiD * 7.0 * t + wobblePhase[2]) +
                              10.0 * std::sin(kTwoPiD * 13.0 * t + wobblePhase[3]);
        // Over a whole second the wobble sums to zero, so phaseA gains 1150 cycles and phaseB
        // 1725. New pitches must also give whole cycles per loop, or the join will click.
        phaseA += (1150.0 + wobble) / kRate;
        phaseB += (1725.0 + 1.3 * wobble) / kRate;
        const double a = kTwoPiD * phaseA, b = kTwoPiD * phaseB;
        const double screech = std::sin(a) + 0.35 * std::sin(2.0 * a) + 0.15 * std::sin(3.0 * a) + 0.3 * std::sin(b);
        // Tremolo between 0.5 and 1; its rates of 5 and 11 Hz are whole numbers for the same
        // reason as the wobbles.
        const double grip = 0.75 + 0.25 * (0.6 * std::sin(kTwoPiD * 5.0 * t) + 0.4 * std::sin(kTwoPiD * 11.0 * t + 1.0));
        tone[i] = static_cast<float>(screech * grip);
    }
    const std::size_t fade = Frames(0.15f);
    // The extra fade frames are the overhang that SeamlessLoop blends into the start.
    std::vector<float> hiss(kLoop + fade), rumble(kLoop + fade);
    ResonantFilter hissFilter(Mode::BandPass, 2500.0f, 1.5f, kRate);
    ResonantFilter rumbleFilter(Mode::LowPass, 300.0f, 0.7f, kRate);
    for (std::size_t i = 0; i < hiss.size(); ++i) {
        hiss[i] = hissFilter.Process(random.Bipolar());
        rumble[i] = rumbleFilter.Process(random.Bipolar());
    }
    const std::vector<float> hissLoop = SignalTools::SeamlessLoop(hiss, kLoop, fade);
    const std::vector<float> rumbleLoop = SignalTools::SeamlessLoop(rumble, kLoop, fade);
    std::vector<float> out(kLoop);
    for (std::size_t i = 0; i < kLoop; ++i) out[i] = 0.5f * tone[i] + 0.8f * hissLoop[i] + 1.2f * rumbleLoop[i];
    // The hiss rolls off as a tyre's does. The loop runs through the filter twice, so it leaves it settled and
    // joins itself.
    std::vector<float> twice(out);
    twice.insert(twice.end(), out.begin(), out.end());
    SignalTools::RollOff(twice, 1, 6000.0f, kRate);
    // Only the second pass is kept: its first sample was filtered with the loop's end already in
    // the filter's memory.
    std::copy(twice.begin() + static_cast<std::ptrdiff_t>(kLoop), twice.end(), out.begin());
    // Levelled after the filter, and without edge fades, which would dip to silence on every
    // repeat.
    SignalTools::Normalize(out, 0.8f);
    return out;
}

}  // namespace content
