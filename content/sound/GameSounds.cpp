#include "content/sound/GameSounds.h"

#include <chrono>
#include <future>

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

std::shared_ptr<const engine::AudioClip> Mono(const std::string& name, std::vector<float> samples) {
    return std::make_shared<engine::AudioClip>(name, 1, SoundEffects::kSampleRate, std::move(samples));
}

std::shared_ptr<const engine::AudioClip> Music(const std::string& name, SongPlan plan) {
    return std::make_shared<engine::AudioClip>(name, 2, MusicTrack::kSampleRate,
                                               SignalTools::ToInt16(MusicTrack(std::move(plan)).Render()));
}

}  // namespace

std::vector<GameSound> SynthesizeGameSounds() {
    // The three tracks are most of the work and share nothing, so they are written on worker threads while
    // this one makes the effects.
    auto first = std::async(std::launch::async, [] { return Music("music/1", FirstSong()); });
    auto second = std::async(std::launch::async, [] { return Music("music/2", SecondSong()); });

    std::vector<GameSound> sounds;
    for (int variant = 1; variant <= 4; ++variant) {
        const std::string name = "crash/" + std::to_string(variant);
        sounds.push_back({name, Mono(name, SoundEffects::Crash(variant))});
    }
    sounds.push_back({"ui/label-slide", Mono("ui/label-slide", SoundEffects::LabelSlide())});
    sounds.push_back({"ui/counting", Mono("ui/counting", SoundEffects::Counting())});
    sounds.push_back({"ui/click", Mono("ui/click", SoundEffects::Click())});
    sounds.push_back({"engine/loop", Mono("engine/loop", SoundEffects::EngineLoop())});
    sounds.push_back({"tyre/squeal", Mono("tyre/squeal", SoundEffects::TyreSqueal())});
    auto third = Music("music/3", ThirdSong());

    sounds.push_back({"music/1", first.get()});
    sounds.push_back({"music/2", second.get()});
    sounds.push_back({"music/3", std::move(third)});
    return sounds;
}

void RegisterGameSounds() {
    const auto started = std::chrono::steady_clock::now();
    const std::vector<GameSound> sounds = SynthesizeGameSounds();
    for (const GameSound& sound : sounds) engine::AudioClips::Register(sound.name, sound.clip);
    const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
    engine::Log::Info("audio", fmt::format("Synthesised {} sounds in {:.0f} ms", sounds.size(), took.count()));
}

}  // namespace content
