#pragma once
// A headless bot race heard through OpenAL Soft's loopback device, for the mix test and the mix check tool: the
// whole run's sound as the player would hear it, with what the player car's tyre squeal did on every frame. The
// run is as repeatable as the bot's: every sound is made ready before the frame that needs it, so a clip joins
// the mix on the same frame each time.
//
// The game's sounds and scenes must be registered (RegisterGameSounds, RegisterScenes). Each recording makes its
// own runtime on its own fresh save.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "content/bot/FinishLine.h"

namespace engine {
class Runtime;
}

namespace content {

struct RaceMixPlan {
    std::optional<int> track;         ///< the build index the bot picks; none: the stored choice
    std::filesystem::path save;       ///< the run's save file; removed first, so every run starts from nothing
    std::filesystem::path resources;  ///< the game's resources folder; empty: the runtime's own
    bool music = true;                ///< the "Music" group is heard
    bool effects = true;              ///< the "Effects" group (engines, tyres) is heard
    std::uint64_t seed = 1;
    double timeLimit = 600.0;  ///< (s) of game time before an unfinished race is given up
    /// Called after every frame with the runtime (a test pausing the race, say).
    std::function<void(engine::Runtime&)> afterFrame;
};

/// What the player car's squeal did in one frame.
struct SquealFrame {
    bool playing = false;
    float volume = 0.0f;
    float pitch = 1.0f;
};

struct RaceMix {
    int sampleRate = 0;
    std::vector<float> stereo;        ///< the whole run, interleaved L R
    std::size_t raceBegin = 0;        ///< sample frames: where the race clock started ...
    std::size_t raceEnd = 0;          ///< ... and where it stopped (the finish)
    std::vector<SquealFrame> squeal;  ///< one per frame while the race clock ran
    std::optional<FinishLine> finish;
};

/// Runs the race and returns its sound; an empty `stereo` when the loopback device could not be opened.
RaceMix RecordRaceMix(const RaceMixPlan& plan);

}  // namespace content

namespace content {

/// The figures the mix is held to, from three recordings of the same race: everything, the effects alone and
/// the music alone.
struct RaceMixFigures {
    double effectsRmsDb = 0.0;   ///< (dBFS) engines and tyres over the race
    double musicRmsDb = 0.0;     ///< (dBFS) the music over the race
    double peakDb = 0.0;         ///< (dBFS) the loudest sample of the whole run, everything heard
    double effectsPeakDb = 0.0;  ///< (dBFS) ... with the effects alone
    double musicPeakDb = 0.0;    ///< (dBFS) ... with the music alone
    double squealShare = 0.0;    ///< 0..1 of the race's frames in which the squeal is heard
    double squealStepMax = 0.0;  ///< (semitones) the largest pitch move of a heard squeal from one frame to the next
    double squealStepP99 = 0.0;  ///< (semitones) the 99th percentile of those moves
};

/// The squeal counts as heard from this volume (40 dB under its full scale).
inline constexpr float kHeardSquealVolume = 0.01f;

RaceMixFigures MeasureRaceMix(const RaceMix& everything, const RaceMix& effects, const RaceMix& music);

}  // namespace content
