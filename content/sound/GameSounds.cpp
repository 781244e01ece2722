#include "content/sound/GameSounds.h"

#include <fmt/format.h>

#include "content/sound/MusicTrack.h"
#include "content/sound/SignalTools.h"
#include "content/sound/SoundEffects.h"
#include "engine/audio/AudioClips.h"
#include "engine/core/Log.h"

namespace content {
namespace {

using Wave = Oscillator::Wave;

/// Four on the floor in A minor, octave disco bass, bright saw melody.
SongPlan FirstSong() {
    SongPlan plan;
    plan.bpm = 124.0f;
    plan.bars = 16;
    plan.tonic = 57;  // A
    plan.minor = true;
    plan.chords = {"Am", "F", "C", "G"};
    plan.kick = "x...x...x...x...";
    plan.snare = "....x.......x...";
    plan.hats = "-.x.-.x.-.x.-.xo";
    plan.bass = "R.O.R.O.R.O.R.OF";
    plan.arpeggio = "0.1.2.1.0.1.2.3.";
    plan.seed = 0x5EED01;
    plan.leadWave = Wave::Saw;
    plan.leadCutoff = 3200.0f;
    plan.padCutoff = 1800.0f;
    return plan;
}

/// A laid-back swung groove in D minor with seventh chords and a soft square-wave melody.
SongPlan SecondSong() {
    SongPlan plan;
    plan.bpm = 96.0f;
    plan.bars = 12;
    plan.tonic = 50;  // D
    plan.minor = true;
    plan.chords = {"Dm7", "Gm7", "BbM7", "A7"};
    plan.kick = "x.....x...x..o..";
    plan.snare = "....x..o....x...";
    plan.hats = "x-x-x-x-x-x-x-xo";
    plan.bass = "R-....RO..R.F.R.";
    plan.arpeggio = "0..1..2..3..2..1";
    plan.swing = 0.18f;
    plan.seed = 0x5EED02;
    plan.leadWave = Wave::Square;
    plan.leadCutoff = 2000.0f;
    plan.padCutoff = 1400.0f;
    return plan;
}

/// Driving sixteenths in E minor at 140 bpm.
SongPlan ThirdSong() {
    SongPlan plan;
    plan.bpm = 140.0f;
    plan.bars = 16;
    plan.tonic = 52;  // E
    plan.minor = true;
    plan.chords = {"Em", "C", "G", "Dsus4"};
    plan.kick = "x...x...x...x..o";
    plan.snare = "....x.......x...";
    plan.hats = "x-x-x-x-x-x-x-x-";
    plan.bass = "R-R-R-R-R-R-O-F-";
    plan.arpeggio = "0123012301230123";
    plan.seed = 0x5EED03;
    plan.leadWave = Wave::Saw;
    plan.leadCutoff = 3800.0f;
    plan.padCutoff = 2200.0f;
    return plan;
}

/// An effect: mono float, its length known from SoundEffects, its samples a few milliseconds of synthesis.
struct EffectPlan {
    const char* name;
    float seconds;
    std::vector<float> (*synthesise)();
};

const EffectPlan kEffects[] = {
    {"crash/1", SoundEffects::CrashSeconds(1), [] { return SoundEffects::Crash(1); }},
    {"crash/2", SoundEffects::CrashSeconds(2), [] { return SoundEffects::Crash(2); }},
    {"crash/3", SoundEffects::CrashSeconds(3), [] { return SoundEffects::Crash(3); }},
    {"crash/4", SoundEffects::CrashSeconds(4), [] { return SoundEffects::Crash(4); }},
    {"ui/label-slide", SoundEffects::kLabelSlideSeconds, &SoundEffects::LabelSlide},
    {"ui/counting", SoundEffects::kCountingSeconds, &SoundEffects::Counting},
    {"ui/click", SoundEffects::kClickSeconds, &SoundEffects::Click},
    {"tyre/squeal", SoundEffects::kTyreSquealSeconds, &SoundEffects::TyreSqueal},
};

std::shared_ptr<const engine::AudioClip> Effect(const EffectPlan& plan) {
    return std::make_shared<engine::AudioClip>(plan.name, 1, SoundEffects::kSampleRate,
                                               SoundEffects::Frames(plan.seconds),
                                               engine::AudioClip::FloatRenderer(plan.synthesise));
}

/// A track's length comes from its plan. Its samples are about 6 MB of 16-bit stereo; mixing them takes about a
/// tenth of a second and several times that memory.
std::shared_ptr<const engine::AudioClip> Music(const std::string& name, SongPlan plan) {
    const std::size_t frames = MusicTrack(plan).FrameCount();
    return std::make_shared<engine::AudioClip>(name, 2, MusicTrack::kSampleRate, frames, [plan = std::move(plan)] {
        return SignalTools::ToInt16(MusicTrack(plan).Render());
    });
}

}  // namespace

std::vector<GameSound> MakeGameSounds() {
    std::vector<GameSound> sounds;
    for (const EffectPlan& effect : kEffects) sounds.push_back({effect.name, Effect(effect)});
    sounds.push_back({"music/1", Music("music/1", FirstSong())});
    sounds.push_back({"music/2", Music("music/2", SecondSong())});
    sounds.push_back({"music/3", Music("music/3", ThirdSong())});
    return sounds;
}

void RegisterGameSounds() {
    const std::vector<GameSound> sounds = MakeGameSounds();
    for (const GameSound& sound : sounds) engine::AudioClips::Register(sound.name, sound.clip);
    engine::Log::Info("audio", fmt::format("{} sounds registered; each is synthesised when a sound device first needs it",
                                           sounds.size()));
}

void PrepareSoundEffects() {
    for (const EffectPlan& effect : kEffects)
        if (const auto clip = engine::AudioClips::Get(effect.name)) clip->PrepareSamples();
}

}  // namespace content
