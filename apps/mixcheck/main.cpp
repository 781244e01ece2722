// countersteer-mixcheck: races the headless bot three times through OpenAL Soft's loopback device (everything,
// the effects alone, the music alone), prints the figures the race's mix is held to and, when asked, writes the
// whole mix to a WAV file to listen to.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "content/SceneCatalog.h"
#include "content/bot/RaceMix.h"
#include "content/sound/GameSounds.h"
#include "engine/audio/SignalMeasures.h"
#include "engine/core/Log.h"

namespace {

// Puts out the low `bytes` bytes of `value`, least significant first, by shifting, so the header
// comes out the same whatever the machine's byte order: 0x0102 in 2 bytes goes out as 02, then 01.
// `bytes` must be at most 4, since shifting a 32-bit value by 32 or more is undefined.
void WriteLe(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

/// 32-bit float stereo WAV.
bool WriteWav(const std::filesystem::path& path, const std::vector<float>& stereo, int rate) {
    std::ofstream out(path, std::ios::binary);
    const auto bytes = static_cast<std::uint32_t>(stereo.size() * sizeof(float));
    out.write("RIFF", 4);
    // The RIFF size leaves out the 8 bytes before it ends: 4 for "WAVE", 24 for the format chunk
    // and 8 for the data header make 36. One second at 48000 Hz is 384000 bytes of samples, so
    // 384036 goes here.
    WriteLe(out, 36 + bytes, 4);
    out.write("WAVEfmt ", 8);
    WriteLe(out, 16, 4);
    WriteLe(out, 3, 2);  // IEEE float
    WriteLe(out, 2, 2);
    WriteLe(out, static_cast<std::uint32_t>(rate), 4);
    // Bytes per second: a frame is 2 channels of 4 bytes, the 8 that also follows as the block
    // size.
    WriteLe(out, static_cast<std::uint32_t>(rate) * 8, 4);
    WriteLe(out, 8, 2);
    WriteLe(out, 32, 2);
    out.write("data", 4);
    WriteLe(out, bytes, 4);
    out.write(reinterpret_cast<const char*>(stereo.data()), static_cast<std::streamsize>(bytes));
    // A stream's failure sticks, so this one test also catches a failed open or an earlier failed
    // write.
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Races the headless bot through OpenAL Soft's loopback device and measures the mix"};
    int track = 2;
    std::uint64_t seed = 1;
    std::string wav;
    std::string resources;
    app.add_option("--track", track, "build index of the track (2: Harbour Loop)");
    app.add_option("--seed", seed, "the run's random seed");
    app.add_option("--wav", wav, "write the whole mix (32-bit float stereo) here");
    app.add_option("--resources", resources, "the game's resources folder");
    // Returns from main on a bad option or --help, before anything is recorded.
    CLI11_PARSE(app, argc, argv);

    engine::Log::SetEchoToStderr(false);
    content::RegisterGameSounds();
    content::RegisterScenes();
    // The process id keeps two checks running at once off each other's save.
    const std::filesystem::path save =
        std::filesystem::temp_directory_path() / ("countersteer-mixcheck-" + std::to_string(::getpid()) + ".db");
    // The three recordings share track, seed and save and differ only in these two flags.
    const auto record = [&](bool music, bool effects) {
        return content::RecordRaceMix({.track = track,
                                       .save = save,
                                       .resources = resources,
                                       .music = music,
                                       .effects = effects,
                                       .seed = seed,
                                       .afterFrame = {}});
    };
    const content::RaceMix everything = record(true, true);
    const content::RaceMix effects = record(false, true);
    const content::RaceMix music = record(true, false);
    // Removed before the check below, so the failing exit leaves no save behind either.
    std::filesystem::remove(save);
    // `finish` is dereferenced further down, so it must be set by then.
    if (everything.stereo.empty() || !everything.finish) {
        std::fprintf(stderr, "The race could not be recorded (no loopback device, or the bot did not finish)\n");
        return 1;
    }
    // Effects come before music here, the reverse of `record`'s flags.
    const content::RaceMixFigures f = content::MeasureRaceMix(everything, effects, music);
    std::printf("race: %s\n", everything.finish->ToJson().c_str());
    std::printf("race length: %.1f s of sound, %zu frames racing\n",
                double(everything.raceEnd - everything.raceBegin) / everything.sampleRate, everything.squeal.size());
    std::printf("engines and tyres: %.1f dBFS RMS over the race\n", f.effectsRmsDb);
    std::printf("music:             %.1f dBFS RMS over the race\n", f.musicRmsDb);
    // Subtracting decibels compares levels: -18 against -24 prints +6.0, about twice the
    // amplitude.
    std::printf("effects over music: %+.1f dB\n", f.effectsRmsDb - f.musicRmsDb);
    std::printf("peak of the mix:   %.2f dBFS (effects alone %.2f, music alone %.2f)\n", f.peakDb, f.effectsPeakDb,
                f.musicPeakDb);
    std::printf("squeal heard in:   %.1f %% of the race's frames\n", 100.0 * f.squealShare);
    std::printf("squeal pitch step: max %.2f, p99 %.2f semitones per frame\n", f.squealStepMax, f.squealStepP99);
    // The figures are already printed by now, so a failed write costs only the exit code.
    if (!wav.empty() && !WriteWav(wav, everything.stereo, everything.sampleRate)) {
        std::fprintf(stderr, "Could not write %s\n", wav.c_str());
        return 1;
    }
    return 0;
}
