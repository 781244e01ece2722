/*
 * Turns a song plan into interleaved stereo float samples, the same on each run because the random
 * streams start from fixed or plan-given seeds. The constructor parses the chords and fixes the
 * step length and frame count on which the parts rely. Rendering then adds the parts one after
 * another into a shared mix. The drums go first because they fill the kick envelope that bass and
 * pads read to duck, and arpeggio and melody also feed an echo send that the delay reads once both
 * are done. Mastering comes last, since it sets the level of the finished sum.
 */
#include "content/sound/MusicTrack.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "content/sound/ResonantFilter.h"
#include "content/sound/SignalTools.h"
#include "content/sound/SynthRandom.h"
#include "engine/core/Units.h"

namespace content {
namespace {

using Mode = ResonantFilter::Mode;
using Wave = Oscillator::Wave;
constexpr float kRate = static_cast<float>(MusicTrack::kSampleRate);
using engine::kTwoPi;
constexpr int kFilterUpdate = 32;   // samples between moves of a swept filter
constexpr double kRingOut = 2.2;    // seconds after the closing bar for its chord to fade
// Bars before this are the introduction. The melody's two-bar phrases start here, so the bars left
// after it must be an even number: 16 bars leave 12, which is six phrases.
constexpr int kMelodyFromBar = 4;
// (Hz) where the hats' and cymbals' metal and the snare's wires roll off, as real ones do.
constexpr float kMetalTop = 11000.0f;
constexpr float kSnareTop = 9000.0f;

// Rounds down, so a length in seconds never yields more frames than fit in it.
std::size_t Frames(float seconds) { return static_cast<std::size_t>(seconds * kRate); }

// --- Drum kit, rendered once per track -------------------------------------------------------------------

std::vector<float> KickDrum() {
    SynthRandom random(0xD2A1);
    std::vector<float> out(Frames(0.45f));
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        // The phase is summed in turns rather than computed from t, so the wave stays continuous
        // while its pitch falls from 172 Hz towards 52 Hz; after 0.03 s it is at about 96 Hz.
        phase += (52.0f + 120.0f * std::exp(-t / 0.03f)) / kRate;
        const float body = static_cast<float>(std::sin(kTwoPi * phase)) * std::exp(-t / 0.16f);
        const float click = 0.5f * random.Bipolar() * std::exp(-t / 0.003f);
        // The tanh adds punch and also bounds the samples within 1, so this drum needs no
        // Normalize as the others do.
        out[i] = std::tanh(1.5f * (body + click));
    }
    // After 0.45 s the body still rings at about 0.06 of its level, so ending without a fade would
    // click.
    SignalTools::FadeEdges(out, 1, 0, Frames(0.02f));
    return out;
}

std::vector<float> SnareDrum() {
    SynthRandom random(0xD2A2);
    std::vector<float> out(Frames(0.25f));
    ResonantFilter snap(Mode::BandPass, 2000.0f, 0.7f, kRate);
    ResonantFilter sizzle(Mode::HighPass, 5000.0f, 0.7f, kRate);
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        phase += 185.0 / kRate;
        // Drawn once per frame and fed to both filters, so snap and sizzle are two bands of the
        // same noise burst.
        const float noise = random.Bipolar();
        out[i] = 0.5f * static_cast<float>(std::sin(kTwoPi * phase)) * std::exp(-t / 0.06f) +
                 (1.2f * snap.Process(noise) + 0.5f * sizzle.Process(noise)) * std::exp(-t / 0.09f);
    }
    SignalTools::RollOff(out, 1, kSnareTop, kRate);
    SignalTools::Normalize(out, 1.0f);
    SignalTools::FadeEdges(out, 1, 0, Frames(0.02f));
    return out;
}

// `decay` is the time constant in seconds and `length` where the sound is cut. They go together:
// 0.015 s over 0.08 s falls to about 0.005, while 0.12 s over 0.4 s only reaches about 0.04 and
// leans on the closing fade.
std::vector<float> HiHat(float decay, float length, std::uint64_t seed) {
    SynthRandom random(seed);
    std::vector<float> out(Frames(length));
    ResonantFilter air(Mode::HighPass, 7000.0f, 0.8f, kRate);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = air.Process(random.Bipolar()) * std::exp(-static_cast<float>(i) / kRate / decay);
    SignalTools::RollOff(out, 1, kMetalTop, kRate);
    SignalTools::Normalize(out, 1.0f);
    SignalTools::FadeEdges(out, 1, 0, Frames(0.01f));
    return out;
}

// With a 0.6 s time constant the wash is down to about 0.05 when its 1.8 s end, and the last 0.1 s
// fades that remainder out.
std::vector<float> Cymbal() {
    SynthRandom random(0xD2A5);
    std::vector<float> out(Frames(1.8f));
    ResonantFilter wash(Mode::HighPass, 4500.0f, 0.7f, kRate);
    ResonantFilter ring(Mode::BandPass, 6000.0f, 2.0f, kRate);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float noise = random.Bipolar();
        out[i] = (wash.Process(noise) + 0.6f * ring.Process(noise)) * std::exp(-static_cast<float>(i) / kRate / 0.6f);
    }
    SignalTools::RollOff(out, 1, kMetalTop, kRate);
    SignalTools::Normalize(out, 1.0f);
    SignalTools::FadeEdges(out, 1, 0, Frames(0.1f));
    return out;
}

/// Constant-power pan, -1 left .. 1 right.
std::array<float, 2> PanGains(float pan) {
    // Maps -1..1 to a quarter turn, so the squares of the two gains add up to 1. The centre gives
    // 0.71 on both sides, not 1; a pan of 0.3 gives about 0.52 left and 0.85 right.
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * engine::kPi;
    return {std::cos(angle), std::sin(angle)};
}

/// Soft saturation of the mix bus (a rational tanh): rounds off the peaks of kick and bass together.
float Saturate(float x) {
    // The curve below reaches exactly 1 at x = 3 (3 * 36 / 108) and is flat there, so these limits
    // join it without a corner. Beyond 3 it would climb above 1 again.
    if (x > 3.0f) return 1.0f;
    if (x < -3.0f) return -1.0f;
    return x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
}

// Semitones above C. Letters are matched as capitals, and anything else counts as C.
int PitchClass(char letter) {
    switch (letter) {
        case 'C': return 0;
        case 'D': return 2;
        case 'E': return 4;
        case 'F': return 5;
        case 'G': return 7;
        case 'A': return 9;
        case 'B': return 11;
    }
    return 0;
}

}  // namespace

// The step length must be set before the frame count, because Length() is computed from it. At 124
// bpm a step, a quarter of a beat, lasts about 0.121 s.
MusicTrack::MusicTrack(SongPlan songPlan) : plan(std::move(songPlan)) {
    // The assert is compiled out when NDEBUG is defined, so the fallback chord below still keeps
    // the progression from being empty, which ChordAtBar's modulo depends on.
    assert(!plan.chords.empty() && plan.bars >= kMelodyFromBar && (plan.bars - kMelodyFromBar) % 2 == 0);
    for (const std::string& name : plan.chords) progression.push_back(ParseChord(name));
    if (progression.empty()) progression.push_back(ParseChord(plan.minor ? "Am" : "C"));
    stepSeconds = 60.0 / std::max(plan.bpm, 30.0f) / 4.0;
    frames = FrameAt(Length());
}

// One bar more than the plan holds, for the closing chord, and then its ring-out. 16 bars at 124
// bpm give 17 * 16 * 0.121 + 2.2, about 35.1 s.
double MusicTrack::Length() const { return (plan.bars + 1) * 16 * stepSeconds + kRingOut; }

// Reads a root letter, an optional accidental and a quality. "BbM7" starts at 11, drops to 10 for
// the flat and leaves "M7" as the quality. Case matters, since "m7" and "M7" differ, and an
// unknown quality becomes a major triad.
MusicTrack::Chord MusicTrack::ParseChord(const std::string& name) {
    Chord chord;
    if (name.empty()) return {0, {0, 4, 7}};
    chord.root = PitchClass(name[0]);
    std::size_t at = 1;
    if (at < name.size() && (name[at] == 'b' || name[at] == '#')) chord.root += name[at++] == 'b' ? -1 : 1;
    // Adding 12 first keeps the remainder from going negative: "Cb" is -1 here and becomes 11,
    // "B#" is 12 and becomes 0.
    chord.root = (chord.root + 12) % 12;
    const std::string quality = name.substr(at);
    if (quality == "m") chord.intervals = {0, 3, 7};
    else if (quality == "7") chord.intervals = {0, 4, 7, 10};
    else if (quality == "m7") chord.intervals = {0, 3, 7, 10};
    else if (quality == "M7") chord.intervals = {0, 4, 7, 11};
    else if (quality == "sus4") chord.intervals = {0, 5, 7};
    else if (quality == "sus2") chord.intervals = {0, 2, 7};
    else if (quality == "add9") chord.intervals = {0, 4, 7, 14};
    else if (quality == "madd9") chord.intervals = {0, 3, 7, 14};
    else chord.intervals = {0, 4, 7};
    return chord;
}

// The progression repeats through the song, so with four chords bar 6 plays the third. The bar
// must not be negative.
const MusicTrack::Chord& MusicTrack::ChordAtBar(int bar) const {
    return progression[static_cast<std::size_t>(bar) % progression.size()];
}

// Folds each chord note into the octave from `low` up to but not including `low` + 12, so
// successive chords move by small steps instead of leaping with their roots. From 55, Am is 57,
// 60, 64 and F is 57, 60, 65: one note moves by a semitone.
std::vector<int> MusicTrack::Voicing(const Chord& chord, int low) const {
    std::vector<int> pitches;
    for (int interval : chord.intervals) {
        int pitch = chord.root + interval;
        while (pitch < low) pitch += 12;
        while (pitch >= low + 12) pitch -= 12;
        pitches.push_back(pitch);
    }
    std::sort(pitches.begin(), pitches.end());
    pitches.erase(std::unique(pitches.begin(), pitches.end()), pitches.end());
    return pitches;
}

// Only odd steps are delayed, so beats and bar starts stay on the grid. A swing of 0.18 at 96 bpm
// puts an odd step about 28 ms late.
double MusicTrack::StepTime(int step) const {
    return step * stepSeconds + ((step % 2) ? plan.swing * stepSeconds : 0.0);
}

// Adds to what is already in the mix, so hits may overlap. A sample that runs past the end of the
// track is cut there.
void MusicTrack::AddSample(const std::vector<float>& sample, double at, float gain, float pan) {
    const auto [left, right] = PanGains(pan);
    const std::size_t start = FrameAt(at);
    for (std::size_t i = 0; i < sample.size() && start + i < frames; ++i) {
        mix[(start + i) * 2] += gain * left * sample[i];
        mix[(start + i) * 2 + 1] += gain * right * sample[i];
    }
}

std::vector<float> MusicTrack::Render() {
    // Refilling the buffers here lets Render be called again after the previous mix was moved out.
    mix.assign(frames * 2, 0.0f);
    send.assign(frames * 2, 0.0f);
    kickEnvelope.assign(frames, 0.0f);
    RenderDrums();  // first: the kicks push the pads and bass down
    RenderBass();
    RenderPads();
    RenderArpeggio();
    RenderMelody();
    RenderDelay();
    Master();
    send.clear();
    kickEnvelope.clear();
    // A member is not moved implicitly on return, so without std::move the whole track would be
    // copied.
    return std::move(mix);
}

// --- Parts -----------------------------------------------------------------------------------------------

void MusicTrack::RenderDrums() {
    // The drums, pads and melody each derive their own stream from the plan's seed, so a change in
    // how many numbers one part draws leaves the others as they were.
    SynthRandom random(plan.seed * 7919 + 1);
    const std::vector<float> kick = KickDrum(), snare = SnareDrum(), cymbal = Cymbal();
    const std::vector<float> closedHat = HiHat(0.015f, 0.08f, 0xD2A3), openHat = HiHat(0.12f, 0.4f, 0xD2A4);
    // Adds a kick and records its push on the ducking envelope. The push starts at 1 whatever the
    // gain, so a soft kick ducks as deeply as a loud one; it falls with a 0.09 s time constant and
    // is dropped after 0.3 s, at about 0.04. Taking the maximum keeps overlapping kicks from
    // pushing beyond 1.
    const auto hitKick = [&](int step, float gain) {
        const double at = StepTime(step);
        AddSample(kick, at, gain, 0.0f);
        const std::size_t start = FrameAt(at);
        const float decay = std::exp(-1.0f / (kRate * 0.09f));
        float push = 1.0f;
        for (std::size_t i = start; i < std::min(frames, start + Frames(0.3f)); ++i, push *= decay)
            kickEnvelope[i] = std::max(kickEnvelope[i], push);
    };

    for (int bar = 0; bar < plan.bars; ++bar) {
        // Bars 0 and 1 have no kick, snare or bass; the hats enter quietly in bar 1.
        const bool groove = bar >= 2;
        const bool fill = groove && bar % 4 == 3;  // a snare run into the next phrase
        // In a 16-bar song this strikes at bars 2, 4 and 12: the groove's entry, the melody's
        // entry and eight bars on.
        if (bar == 2 || bar == kMelodyFromBar || (bar > kMelodyFromBar && bar % 8 == kMelodyFromBar))
            AddSample(cymbal, StepTime(bar * 16), 0.35f, -0.3f);
        for (int s = 0; s < 16; ++s) {
            const int step = bar * 16 + s;
            // Drawn even for a silent step, so editing one pattern does not change the loudness of
            // the hits around it.
            const float velocity = 0.88f + 0.12f * random.Unit();
            // A pattern shorter than 16 steps repeats within the bar, so each pattern needs at
            // least one character.
            const char k = plan.kick[static_cast<std::size_t>(s) % plan.kick.size()];
            const char sn = plan.snare[static_cast<std::size_t>(s) % plan.snare.size()];
            const char h = plan.hats[static_cast<std::size_t>(s) % plan.hats.size()];
            if (groove && k != '.') hitKick(step, (k == 'x' ? 0.7f : 0.45f) * velocity);
            if (groove && sn != '.') AddSample(snare, StepTime(step), (sn == 'x' ? 0.55f : 0.18f) * velocity, 0.08f);
            // Comes on top of the written pattern and grows step by step: 0.22, 0.30, 0.38, 0.46
            // before velocity.
            if (fill && s >= 12) AddSample(snare, StepTime(step), (0.22f + 0.08f * (s - 12)) * velocity, 0.08f);
            if (bar >= 1 && h != '.') {
                const float level = (groove ? 1.0f : 0.6f) * velocity;
                if (h == 'o')
                    AddSample(openHat, StepTime(step), 0.16f * level, 0.3f);
                else
                    AddSample(closedHat, StepTime(step), (h == 'x' ? 0.2f : 0.09f) * level, 0.3f);
            }
        }
    }
    // Falls on the first step of the extra bar that Length() allows for, together with the closing
    // bass note and pad.
    hitKick(plan.bars * 16, 1.0f);  // the closing chord
    AddSample(cymbal, StepTime(plan.bars * 16), 0.4f, -0.3f);
}

void MusicTrack::RenderBass() {
    // Each note gets fresh oscillators and a fresh filter, so it starts from the same state
    // wherever it stands. The 0.06 s added to its end must match the release below, or the note
    // would be cut before it fades out.
    const auto playNote = [&](double start, double duration, int pitch, float gain) {
        Oscillator saw(Wave::Saw), sub(Wave::Sine);
        ResonantFilter tone(Mode::LowPass, 1000.0f, 1.1f, kRate);
        const float hz = Hz(static_cast<float>(pitch));
        const std::size_t first = FrameAt(start);
        const std::size_t last = std::min(frames, FrameAt(start + duration + 0.06));
        for (std::size_t i = first; i < last; ++i) {
            const float t = static_cast<float>(i - first) / kRate;
            // The filter closes from 2500 Hz towards 300 Hz, which gives the note its pluck.
            if ((i - first) % kFilterUpdate == 0) tone.Set(300.0f + 2200.0f * std::exp(-t / 0.08f), 1.1f);
            const float release = t < duration ? 1.0f : std::max(0.0f, 1.0f - (t - static_cast<float>(duration)) / 0.06f);
            const float envelope = std::min(1.0f, t / 0.003f) * release * release;
            const float x = tone.Process(saw.Next(hz, kRate)) + 0.3f * sub.Next(hz, kRate);
            // Right on a kick the bass drops to 0.7 of its level and then recovers with the
            // envelope, leaving the low end to the drum.
            const float sample = gain * envelope * (1.0f - 0.3f * kickEnvelope[i]) * x;
            mix[i * 2] += sample;
            mix[i * 2 + 1] += sample;
        }
    };
    // Expects a root of 0 to 11, so the first octave at or above `low` is the lowest one possible:
    // A, 9, becomes 45.
    const auto rootIn = [](const Chord& chord, int low) {
        int pitch = chord.root;
        while (pitch < low) pitch += 12;
        return pitch;
    };

    for (int bar = 2; bar < plan.bars; ++bar) {
        const int root = rootIn(ChordAtBar(bar), 40);  // E2 .. D#3
        const std::string& pattern = plan.bass;
        for (int s = 0; s < 16; ++s) {
            const char c = pattern[static_cast<std::size_t>(s) % pattern.size()];
            if (c != 'R' && c != 'O' && c != 'F') continue;
            // Each '-' after a note holds it one step longer, but not past the bar. "R-.." lasts
            // two steps, of which 0.85 sounds to part it from the next note.
            int length = 1;
            while (s + length < 16 && pattern[static_cast<std::size_t>(s + length) % pattern.size()] == '-') ++length;
            const int pitch = root + (c == 'O' ? 12 : c == 'F' ? 7 : 0);
            const int step = bar * 16 + s;
            playNote(StepTime(step), length * stepSeconds * 0.85, pitch, 0.3f);
        }
    }
    // The closing note takes the song's tonic instead of the next chord in the progression, so the
    // song ends at home whichever chord it stopped on.
    playNote(StepTime(plan.bars * 16), 16 * stepSeconds, rootIn(Chord{plan.tonic % 12, {0}}, 40), 0.3f);
}

void MusicTrack::RenderPads() {
    SynthRandom random(plan.seed * 104729 + 3);
    const Chord home{plan.tonic % 12, plan.minor ? std::vector<int>{0, 3, 7} : std::vector<int>{0, 4, 7}};
    // Runs one bar past the plan, where the home triad replaces the progression.
    for (int bar = 0; bar <= plan.bars; ++bar) {
        const bool closing = bar == plan.bars;
        const std::vector<int> pitches = Voicing(closing ? home : ChordAtBar(bar), 55);
        const double start = StepTime(bar * 16);
        const double duration = 16 * stepSeconds;
        // The closing chord fades until 0.1 s before the track ends. The other releases of 0.35 s
        // overlap the next bar's 0.3 s attack, so the chords melt into each other.
        const double release = closing ? kRingOut - 0.1 : 0.35;
        struct Voice {
            Oscillator oscillator;
            float hz;
            float left, right;
        };
        std::vector<Voice> voices;
        // Random starting phases keep the voices from beginning in step and adding up to a peak.
        for (int pitch : pitches)
            for (float detune : {-0.08f, 0.08f})  // the two detuned copies of a note sit left and right
                voices.push_back({Oscillator(Wave::Saw, random.Unit()), Hz(static_cast<float>(pitch) + detune),
                                  detune < 0.0f ? 0.74f : 0.26f, detune < 0.0f ? 0.26f : 0.74f});
        ResonantFilter left(Mode::LowPass, plan.padCutoff, 0.8f, kRate), right(Mode::LowPass, plan.padCutoff, 0.8f, kRate);
        // Dividing by the root of the voice count keeps chords about equally loud: a triad has six
        // voices and a seventh chord eight, so each voice is scaled by 0.41 or 0.35.
        const float gain = (bar < 2 ? 0.22f : 0.17f) / std::sqrt(static_cast<float>(voices.size()));
        const std::size_t first = FrameAt(start);
        const std::size_t last = std::min(frames, FrameAt(start + duration + release));
        for (std::size_t i = first; i < last; ++i) {
            const float t = static_cast<float>(i - first) / kRate;
            if ((i - first) % kFilterUpdate == 0) {
                // Uses the frame in the whole track, not in the bar, so the ten-second sweep runs
                // on smoothly across chord changes. It moves the cutoff between 0.5 and 1.1 times
                // the plan's.
                const float sweep = 0.8f + 0.3f * std::sin(kTwoPi * 0.1f * static_cast<float>(i) / kRate);
                left.Set(plan.padCutoff * sweep, 0.8f);
                right.Set(plan.padCutoff * sweep, 0.8f);
            }
            const float fade = t < duration ? 1.0f
                                            : std::max(0.0f, 1.0f - (t - static_cast<float>(duration)) / static_cast<float>(release));
            const float envelope = std::min(1.0f, t / 0.3f) * fade * fade;
            float l = 0.0f, r = 0.0f;
            for (Voice& voice : voices) {
                const float x = voice.oscillator.Next(voice.hz, kRate);
                l += x * voice.left;
                r += x * voice.right;
            }
            const float level = gain * envelope * (1.0f - 0.45f * kickEnvelope[i]);
            mix[i * 2] += level * left.Process(l);
            mix[i * 2 + 1] += level * right.Process(r);
        }
    }
}

void MusicTrack::RenderArpeggio() {
    for (int bar = 0; bar < plan.bars; ++bar) {
        const std::vector<int> pitches = Voicing(ChordAtBar(bar), 67);
        const float level = bar < kMelodyFromBar ? 0.2f : 0.12f;  // steps back under the melody
        for (int s = 0; s < 16; ++s) {
            const char c = plan.arpeggio[static_cast<std::size_t>(s) % plan.arpeggio.size()];
            if (c < '0' || c > '9') continue;
            // The digit picks a chord note from the lowest up and wraps round: '3' is the fourth
            // note of a seventh chord but the lowest note of a triad.
            const int pitch = pitches[static_cast<std::size_t>(c - '0') % pitches.size()];
            const auto [left, right] = PanGains(s % 2 ? 0.35f : -0.35f);
            Oscillator pluck(Wave::Square);
            ResonantFilter tone(Mode::LowPass, 3000.0f, 1.0f, kRate);
            const float hz = Hz(static_cast<float>(pitch));
            const std::size_t first = FrameAt(StepTime(bar * 16 + s));
            // Longer than a step, so neighbouring plucks overlap. The factor 1 - t / 0.3 below
            // brings each to zero just where it is cut.
            const std::size_t last = std::min(frames, first + Frames(0.3f));
            const float decay = std::exp(-1.0f / (kRate * 0.11f));
            float ring = 1.0f;
            for (std::size_t i = first; i < last; ++i, ring *= decay) {
                const float t = static_cast<float>(i - first) / kRate;
                if ((i - first) % kFilterUpdate == 0) tone.Set(500.0f + 3000.0f * std::exp(-t / 0.06f), 1.0f);
                const float x = level * std::min(1.0f, t / 0.002f) * ring * (1.0f - t / 0.3f) *
                                tone.Process(pluck.Next(hz, kRate));
                mix[i * 2] += x * left;
                mix[i * 2 + 1] += x * right;
                send[i * 2] += 0.6f * x * left;
                send[i * 2 + 1] += 0.6f * x * right;
            }
        }
    }
}

// Composes two motifs and lays them over the chords. Everything random comes from the plan's seed
// in a fixed order of draws, so adding, removing or reordering a draw gives a different tune.
std::vector<MusicTrack::Note> MusicTrack::WriteMelody() {
    SynthRandom random(plan.seed);
    const std::array<int, 7> scale = plan.minor ? std::array<int, 7>{0, 2, 3, 5, 7, 8, 10}
                                                : std::array<int, 7>{0, 2, 4, 5, 7, 9, 11};
    // Filled in rising order, which the binary search in scaleStep needs.
    std::vector<int> scalePitches;
    for (int pitch = 48; pitch <= 96; ++pitch)
        if (std::find(scale.begin(), scale.end(), ((pitch - plan.tonic) % 12 + 12) % 12) != scale.end())
            scalePitches.push_back(pitch);
    // A pitch outside the scale counts as the next scale note above it. In D minor, C sharp (73)
    // moved one step up counts as D and lands on E (76). Moves past either end stop there.
    const auto scaleStep = [&](int pitch, int steps) {
        const auto at = std::lower_bound(scalePitches.begin(), scalePitches.end(), pitch) - scalePitches.begin();
        const auto index = std::clamp<std::ptrdiff_t>(at + steps, 0, static_cast<std::ptrdiff_t>(scalePitches.size()) - 1);
        return scalePitches[static_cast<std::size_t>(index)];
    };
    const auto isChordTone = [](int pitch, const Chord& chord) {
        for (int interval : chord.intervals)
            if (((pitch - chord.root - interval) % 12 + 12) % 12 == 0) return true;
        return false;
    };
    // Searches outwards and prefers the upper note on a tie: over Am, D (62) goes to E (64),
    // though C (60) is as near. Six semitones each way cover a full octave, so a chord with any
    // interval yields a match.
    const auto nearestChordTone = [&](int pitch, const Chord& chord) {
        for (int distance = 0; distance < 7; ++distance) {
            if (isChordTone(pitch + distance, chord)) return pitch + distance;
            if (isChordTone(pitch - distance, chord)) return pitch - distance;
        }
        return pitch;
    };

    // A motif is two bars of rhythm and a contour of scale steps; it is sung again over other chords.
    struct Motif {
        std::vector<std::pair<int, int>> rhythm;  // step within the two bars, length in steps
        // One entry for each rhythm entry. The first is not used, since a phrase starts from its
        // anchor note.
        std::vector<int> moves;
    };
    const auto compose = [&] {
        static constexpr std::array<int, 8> kLengths{2, 2, 2, 4, 4, 1, 3, 6};
        // Repeated entries act as weights: moves of a single scale step fill six of the eleven
        // places, and leaps of three only two.
        static constexpr std::array<int, 11> kMoves{-2, -1, -1, -1, 0, 1, 1, 1, 2, 3, -3};
        Motif motif;
        int at = 0;
        while (at < 24) {
            if (at > 0 && random.Chance(0.18f)) {
                at += 2;  // a breath
                continue;
            }
            int length = kLengths[static_cast<std::size_t>(random.Below(static_cast<int>(kLengths.size())))];
            if (length == 1) {  // sixteenths come in pairs so the line lands back on the eighth grid
                motif.rhythm.emplace_back(at, 1);
                motif.moves.push_back(kMoves[static_cast<std::size_t>(random.Below(static_cast<int>(kMoves.size())))]);
                ++at;
            }
            // Notes here end by step 28, so the held note that follows has at least two steps. It
            // stops at step 30, which leaves two steps of rest before the next phrase.
            length = std::min(length, 28 - at);
            motif.rhythm.emplace_back(at, length);
            motif.moves.push_back(kMoves[static_cast<std::size_t>(random.Below(static_cast<int>(kMoves.size())))]);
            at += length;
        }
        if (at < 30) {
            motif.rhythm.emplace_back(at, 30 - at);  // the held note at the end of the phrase
            motif.moves.push_back(random.Chance(0.5f) ? -1 : 1);
        }
        return motif;
    };
    const Motif a = compose(), b = compose();

    std::vector<Note> notes;
    const int motifs = (plan.bars - kMelodyFromBar) / 2;
    for (int m = 0; m < motifs; ++m) {
        const bool last = m == motifs - 1;
        // Six phrases run a a b a b a, and four run a a b a: the first is repeated at once, and
        // the last returns to it.
        const Motif& motif = (m > 0 && m % 2 == 0 && !last) ? b : a;
        const int firstBar = kMelodyFromBar + 2 * m;
        // Lands in 67..78: a tonic of 57 gives 69, and 50 gives 74.
        int anchor = plan.tonic;  // each phrase starts around the key note an octave and a half up
        while (anchor < 67) anchor += 12;
        while (anchor >= 79) anchor -= 12;
        int pitch = nearestChordTone(anchor, ChordAtBar(firstBar));
        for (std::size_t n = 0; n < motif.rhythm.size(); ++n) {
            const auto [offset, length] = motif.rhythm[n];
            const int step = firstBar * 16 + offset;
            const Chord& chord = ChordAtBar(step / 16);
            if (n > 0) pitch = scaleStep(pitch, motif.moves[n]);
            // Notes on a beat or held for a beat are pulled to the chord, while short ones between
            // may pass through other scale notes. The loops below then shift the pitch by octaves
            // into 62..86.
            if (offset % 4 == 0 || length >= 4) pitch = nearestChordTone(pitch, chord);
            while (pitch > 86) pitch -= 12;
            while (pitch < 62) pitch += 12;
            if (last && n + 1 == motif.rhythm.size()) {  // the song comes home on the key note
                // Picks the tonic within six semitones of the line, so the ending does not leap:
                // with a tonic of 57, a pitch of 72 resolves to 69.
                int home = plan.tonic;
                while (home + 6 < pitch) home += 12;
                while (home - 6 > pitch) home -= 12;
                pitch = home;
            }
            notes.push_back({step, length, pitch});
        }
    }
    return notes;
}

void MusicTrack::RenderMelody() {
    for (const Note& note : WriteMelody()) {
        // The second oscillator starts at another phase, and the two are tuned about six cents
        // either side of the note, so they beat slowly and thicken the tone.
        Oscillator first(plan.leadWave), second(plan.leadWave, 0.37f);
        ResonantFilter tone(Mode::LowPass, plan.leadCutoff, 1.0f, kRate);
        const double start = StepTime(note.step);
        const float duration = static_cast<float>(note.length * stepSeconds * 0.95);
        const std::size_t begin = FrameAt(start);
        // The extra 0.08 s is the length of the release below; the two must change together.
        const std::size_t end = std::min(frames, FrameAt(start + duration + 0.08));
        const float decay = std::exp(-1.0f / (kRate * 0.15f));
        float accent = 1.0f;
        float hz = Hz(static_cast<float>(note.pitch));
        for (std::size_t i = begin; i < end; ++i, accent *= decay) {
            const float t = static_cast<float>(i - begin) / kRate;
            if ((i - begin) % kFilterUpdate == 0) {
                tone.Set(plan.leadCutoff + 1500.0f * accent, 1.0f);
                // Vibrato comes in only on held notes, as a singer would.
                const float vibrato = 0.15f * std::min(1.0f, std::max(0.0f, t - 0.18f) / 0.2f) * std::sin(kTwoPi * 5.5f * t);
                // The depth grows from 0.18 s into the note to 0.15 of a semitone at 0.38 s. A
                // two-step note at 140 bpm is held for about 0.2 s and so hardly wavers.
                hz = Hz(static_cast<float>(note.pitch) + vibrato);
            }
            const float attack = std::min(1.0f, t / 0.008f);
            const float body = 0.75f + 0.25f * accent;
            const float release = t < duration ? 1.0f : std::max(0.0f, 1.0f - (t - duration) / 0.08f);
            const float x = 0.4f * attack * body * release *
                            tone.Process(0.5f * (first.Next(hz * 0.9965f, kRate) + second.Next(hz * 1.0035f, kRate)));
            mix[i * 2] += x;
            mix[i * 2 + 1] += x;
            send[i * 2] += 0.35f * x;
            send[i * 2 + 1] += 0.35f * x;
        }
    }
}

void MusicTrack::RenderDelay() {
    // A ping-pong echo a dotted eighth long, darker with every repeat.
    const std::size_t length = std::max<std::size_t>(1, FrameAt(3 * stepSeconds));
    // Two ring buffers sharing one index. Each slot is read before it is overwritten, so what
    // comes out is exactly `length` frames old.
    std::vector<float> left(length, 0.0f), right(length, 0.0f);
    float dampLeft = 0.0f, dampRight = 0.0f;
    std::size_t at = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const float outLeft = left[at], outRight = right[at];
        dampLeft += 0.45f * (outRight - dampLeft);
        dampRight += 0.45f * (outLeft - dampRight);
        // The send enters on the left only, and each side is fed from the other. An input is heard
        // on the left after one delay, on the right after two, and on the left again after three
        // at 0.4 of its level, losing treble at each crossing.
        left[at] = 0.5f * (send[i * 2] + send[i * 2 + 1]) + 0.4f * dampLeft;
        right[at] = dampRight;
        mix[i * 2] += 0.6f * outLeft;
        mix[i * 2 + 1] += 0.6f * outRight;
        at = at + 1 == length ? 0 : at + 1;
    }
}

// Levelling first makes the saturation independent of how loudly the parts happened to add up. A
// peak of 1.4 comes out of Saturate at about 0.91, and the second Normalize then sets the final
// level.
void MusicTrack::Master() {
    SignalTools::Normalize(mix, 1.4f);  // drive the bus a little into the saturator
    for (float& sample : mix) sample = Saturate(sample);
    SignalTools::Normalize(mix, 0.89f);
    // Done last, so that no later gain alters the fades. The closing 0.3 s takes down echoes that
    // are still sounding when the track ends.
    SignalTools::FadeEdges(mix, 2, Frames(0.005f), Frames(0.3f));
}

}  // namespace content
