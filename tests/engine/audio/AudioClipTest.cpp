#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioClips.h"
#include "engine/core/Log.h"
#include "tests/support/LogCapture.h"

namespace {

using engine::AudioClip;

TEST(AudioClipTest, LengthCountsFramesNotSamples) {
    struct Row {
        int channels;
        int rate;
        std::size_t samples;
        float seconds;
    };
    const Row rows[] = {
        {1, 48000, 48000, 1.0f},
        {2, 48000, 48000, 0.5f},  // interleaved L R: half as many frames
        {1, 22050, 11025, 0.5f},
        {2, 44100, 0, 0.0f},
    };
    for (const Row& row : rows) {
        const AudioClip clip("clip", row.channels, row.rate, std::vector<float>(row.samples, 0.25f));
        EXPECT_FLOAT_EQ(clip.Length(), row.seconds) << row.channels << " ch " << row.rate << " Hz";
    }
}

TEST(AudioClipTest, SixteenBitSamplesReadBackScaledAndStereoByChannel) {
    const AudioClip clip("stereo", 2, 8000, std::vector<std::int16_t>{16384, -32768, 0, 32767});
    EXPECT_FALSE(clip.IsFloat());
    EXPECT_EQ(clip.Frames(), 2u);
    EXPECT_FLOAT_EQ(clip.Sample(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(clip.Sample(0, 1), -1.0f);
    EXPECT_FLOAT_EQ(clip.Sample(1, 0), 0.0f);
}

TEST(AudioClipTest, AnUnusableLayoutGivesASilentClipAndAnError) {
    testing_support::LogCapture capture;
    const AudioClip odd("odd", 2, 44100, std::vector<float>(3, 0.1f));  // half a frame left over
    const AudioClip surround("surround", 6, 44100, std::vector<float>(12, 0.1f));
    const AudioClip noRate("noRate", 1, 0, std::vector<float>(10, 0.1f));
    for (const AudioClip* clip : {&odd, &surround, &noRate}) {
        EXPECT_TRUE(clip->Empty()) << clip->Name();
        EXPECT_FLOAT_EQ(clip->Length(), 0.0f) << clip->Name();
    }
    EXPECT_EQ(engine::Log::Messages(engine::LogLevel::Error).size(), 3u);
}

TEST(AudioClipsTest, ClipsAreFoundByTheNameTheyWereRegisteredUnder) {
    engine::AudioClips::Clear();
    auto crash = std::make_shared<AudioClip>("crash", 1, 8000, std::vector<float>(800, 0.0f));
    engine::AudioClips::Register("crash/1", crash);
    EXPECT_EQ(engine::AudioClips::Get("crash/1"), crash);
    EXPECT_EQ(engine::AudioClips::Get("crash/2"), nullptr);
    auto replacement = std::make_shared<AudioClip>("crash b", 1, 8000, std::vector<float>(80, 0.0f));
    engine::AudioClips::Register("crash/1", replacement);
    EXPECT_EQ(engine::AudioClips::Get("crash/1"), replacement);
    engine::AudioClips::Clear();
    EXPECT_FALSE(engine::AudioClips::Has("crash/1"));
    EXPECT_EQ(crash->Frames(), 800u) << "a clip outlives its name";
}

}  // namespace
