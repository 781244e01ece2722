#pragma once
// One track of the game's music, synthesised from a short plan: a chord progression, drum, bass and arpeggio
// patterns, and a melody written from a seed as a repeated two-bar motif. Intro (pads and arpeggio), groove
// (drums and bass join), melody, and a closing chord that rings out, so one track leads cleanly to the next.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "content/sound/Oscillator.h"

namespace content {

struct SongPlan {
    float bpm = 120.0f;
    int bars = 16;                      ///< before the closing bar; the melody fills bars 4.. in pairs, so even
    int tonic = 57;                     ///< MIDI note of the key (57: A3)
    bool minor = true;
    std::vector<std::string> chords;    ///< one per bar, repeated: "Am", "F", "C7", "BbM7", "Dm7", "Gsus4" ...
    // Sixteen steps per bar. Drums: 'x' hit, 'o' soft hit ('o' on the hats: open hat), '.' rest.
    std::string kick = "x...x...x...x...";
    std::string snare = "....x.......x...";
    std::string hats = "..x...x...x...x.";
    /// 'R' chord root, 'O' octave above, 'F' fifth, '-' hold the previous note, '.' rest.
    std::string bass = "R.O.R.O.R.O.R.O.";
    /// Chord tone '0'..'3' an octave above the pads, '.' rest.
    std::string arpeggio = "0.1.2.1.0.1.2.3.";
    float swing = 0.0f;                 ///< 0..0.5 of a step: how late every second sixteenth falls
    std::uint64_t seed = 1;             ///< the melody and the small variations of velocity
    Oscillator::Wave leadWave = Oscillator::Wave::Saw;
    float leadCutoff = 3000.0f;         ///< (Hz) brightness of the melody
    float padCutoff = 1800.0f;          ///< (Hz) brightness of the chords
};

class MusicTrack {
public:
    static constexpr int kSampleRate = 44100;  ///< (Hz) the tracks are stereo at this rate

    explicit MusicTrack(SongPlan plan);
    /// The whole track, interleaved stereo L R, peaking at 0.89, silent on its last sample.
    std::vector<float> Render();
    /// Seconds the track lasts: the bars, the closing bar and its ring-out.
    double Length() const;
    /// Stereo frames Render() gives, known before rendering.
    std::size_t FrameCount() const { return frames; }

private:
    struct Chord {
        int root = 0;                ///< pitch class 0..11
        std::vector<int> intervals;  ///< semitones above the root
    };
    struct Note {
        int step = 0;      ///< sixteenth from the start of the song
        int length = 1;    ///< in sixteenths
        int pitch = 60;    ///< MIDI
    };

    static Chord ParseChord(const std::string& name);
    static float Hz(float midi) { return 440.0f * std::exp2((midi - 69.0f) / 12.0f); }
    const Chord& ChordAtBar(int bar) const;
    /// Chord pitches placed in the octave from `low`, lowest first.
    std::vector<int> Voicing(const Chord& chord, int low) const;
    double StepTime(int step) const;
    std::size_t FrameAt(double seconds) const { return static_cast<std::size_t>(seconds * kSampleRate); }

    void AddSample(const std::vector<float>& sample, double at, float gain, float pan);
    void RenderDrums();
    void RenderBass();
    void RenderPads();
    void RenderArpeggio();
    void RenderMelody();
    std::vector<Note> WriteMelody();
    void RenderDelay();
    void Master();

    SongPlan plan;
    std::vector<Chord> progression;
    double stepSeconds = 0.125;
    std::size_t frames = 0;
    std::vector<float> mix;    // interleaved stereo
    std::vector<float> send;   // to the echo, interleaved stereo
    std::vector<float> kickEnvelope;  // per frame: how hard the last kick still pushes the pads and bass down
};

}  // namespace content
