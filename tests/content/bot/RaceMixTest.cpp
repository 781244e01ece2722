// A whole bot race on the Harbour Loop heard through OpenAL Soft's loopback device: the engine and tyres lead
// the music, nothing reaches full scale, and the squeal is a slide's sound rather than the race's.

#include "content/bot/RaceMix.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "content/sound/GameSounds.h"
#include "engine/audio/AudioClips.h"
#include "engine/core/Log.h"
#include "tests/support/CatalogueScenes.h"
#include "tests/support/TempDir.h"

namespace {

// Runs during static initialisation, before main and so before OpenAL Soft picks its backend; the
// null driver means no sound hardware is needed. setenv returns 0 on success, so the constant is
// true only when the variable was set, and the test asserts it first.
const bool kNullBackend = setenv("ALSOFT_DRIVERS", "null", 0) == 0;
constexpr int kHarbourLoop = 2;

TEST(RaceMix, TheEngineAndTyresLeadTheMusicWithHeadroomAndTheSquealMeansSliding) {
    ASSERT_TRUE(kNullBackend);
    engine::Log::SetEchoToStderr(false);  // each recording makes and ends its own runtime, and its log with it
    testing_support::CatalogueScenes scenes;
    testing_support::TempDir dir;
    engine::AudioClips::Clear();
    content::RegisterGameSounds();
    // All three recordings share track, seed and resources, and only the two switches differ, so
    // their levels can be compared as parts of one and the same race.
    const auto record = [&](bool music, bool effects) {
        return content::RecordRaceMix({.track = kHarbourLoop,
                                       .save = dir / "race.db",
                                       .resources = CS_TEST_RESOURCES,
                                       .music = music,
                                       .effects = effects,
                                       .seed = 1,
                                       .afterFrame = {}});
    };
    const content::RaceMix everything = record(true, true);
    const content::RaceMix effects = record(false, true);
    const content::RaceMix music = record(true, false);
    engine::AudioClips::Clear();
    // Restored ahead of the first ASSERT on the recordings, because a failing ASSERT leaves the
    // test at once and would keep the echo off for later tests.
    engine::Log::SetEchoToStderr(true);
    ASSERT_FALSE(everything.stereo.empty()) << "OpenAL Soft's loopback device did not open";
    ASSERT_TRUE(everything.finish && effects.finish && music.finish) << "the bot did not finish";
    EXPECT_EQ(everything.finish->ToJson(), effects.finish->ToJson()) << "what is heard changed the race";
    EXPECT_EQ(everything.finish->ToJson(), music.finish->ToJson());
    // 60 frames times 30 s is 1800, so the squeal needs at least 1801 entries, one per frame.
    ASSERT_GT(everything.squeal.size(), 60u * 30u) << "a race of half a minute at least";

    const content::RaceMixFigures f = content::MeasureRaceMix(everything, effects, music);
    std::printf(
        "effects %.1f dBFS, music %.1f dBFS RMS; peak %.2f dBFS; squeal in %.1f %% of frames, steps max %.2f "
        "p99 %.2f semitones\n",
        f.effectsRmsDb, f.musicRmsDb, f.peakDb, 100.0 * f.squealShare, f.squealStepMax, f.squealStepP99);
    // The difference of two levels is a ratio: effects at -20 dBFS with music at -23 just pass,
    // with music at -22 they fail.
    EXPECT_GE(f.effectsRmsDb - f.musicRmsDb, 3.0) << "the music drowns the car";
    EXPECT_LT(f.musicRmsDb, -18.0) << "the music is still heard, under the car";
    EXPECT_GT(f.musicRmsDb, -40.0);
    EXPECT_LT(f.peakDb, -1.0) << "the mix runs into full scale";
    EXPECT_LE(f.squealStepMax, 1.0) << "semitones the squeal's pitch jumped in one frame";
    // The share is a fraction of the frames: in a race of 100 s the squeal may sound for more than
    // 5 s and up to 40 s.
    EXPECT_LE(f.squealShare, 0.4) << "the squeal covers the race";
    EXPECT_GT(f.squealShare, 0.05) << "a drifting race without a squeal";
}

}  // namespace
