// Playback timing without a sound device: what the headless game and bots rely on.

#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/AudioClips.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixerGroups.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "tests/engine/audio/AudioTestClips.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::AudioListener;
using engine::AudioSource;
using testing_support::SineClip;

// Runs the audio system with its output set to None. Sources then advance purely by the frames
// that the runtime steps, so tests can predict a playback time from a count of frames.
class SilentAudioTest : public testing_support::RuntimeFixture {
protected:
    // The log capture is a member and so exists before SetUp runs, in time for the line that the
    // system logs when it is built.
    void SetUp() override {
        audio = std::make_unique<engine::AudioSystem>(runtime, engine::AudioSettings{.output = engine::AudioOutput::None});
    }

    // The clip starts with the stepped frames, so a test can still change pitch, loop or
    // playOnCreate on the returned reference first.
    AudioSource& Source(const char* name, float seconds, bool loop = false) {
        auto& source = Create(name).AddComponent<AudioSource>();
        source.clip = SineClip(seconds);
        source.loop = loop;
        return source;
    }

    testing_support::LogCapture capture;
    std::unique_ptr<engine::AudioSystem> audio;
};

TEST_F(SilentAudioTest, WithoutADeviceOneLineIsLoggedAndNothingHoldsAnOpenAlSource) {
    int lines = 0;
    // Counting by tag catches a second audio message of whatever wording, which the text check
    // below would miss.
    for (const engine::LogLine& line : engine::Log::Lines())
        if (line.tag == "audio") ++lines;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(engine::Log::Contains("No sound device opened (running headless): sounds play silently"));
    EXPECT_EQ(audio->Device(), nullptr);

    AudioSource& source = Source("beep", 0.5f);
    StepFrames(1);
    EXPECT_TRUE(source.IsPlaying());
    // An id of 0 means no OpenAL source, yet the sound counts as playing: game code sees the same
    // state with or without a device.
    EXPECT_EQ(source.AlSource(), 0u);
}

// One row of the table below: the expected time is 0.5 s divided by the pitch, and the time scale
// must not matter.
struct RunOutCase {
    float timeScale;
    float pitch;
    float expectedSeconds;  // real seconds until the 0.5 s clip ends
};

TEST_F(SilentAudioTest, AClipPlaysForItsLengthOverPitchWhateverTheTimeScale) {
    const RunOutCase cases[] = {
        {1.0f, 1.0f, 0.5f},
        {0.0f, 1.0f, 0.5f},   // a paused game does not hold sound
        {0.25f, 1.0f, 0.5f},  // nor does slow motion stretch it
        {1.0f, 2.0f, 0.25f},  // twice the rate runs out in half the time
        {1.0f, 0.5f, 1.0f},
    };
    for (const RunOutCase& row : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << row.timeScale << " pitch " << row.pitch);
        // The scale is global and outlives the loop's turn; the last row leaves it at 1.
        engine::Time::SetScale(row.timeScale);
        AudioSource& source = Source("clip", 0.5f);
        source.pitch = row.pitch;
        // Adding 0.5 rounds to the nearest frame, so a product just under a whole number does not
        // lose one: 0.25 s gives 15 frames, 0.5 s gives 30.
        const int frames = static_cast<int>(row.expectedSeconds * 60.0f + 0.5f);
        StepFrames(frames - 2);
        EXPECT_TRUE(source.IsPlaying());
        // Playback time counts seconds of the clip, not real ones. At pitch 2, 13 frames make 13 /
        // 60 * 2 = 0.433 s.
        EXPECT_NEAR(source.PlaybackTime(), (frames - 2) / 60.0f * row.pitch, 1e-4f);
        // Ends one frame past the expected end. Checking two frames before and one after leaves
        // room for rounding in the summed frame times.
        StepFrames(3);
        EXPECT_FALSE(source.IsPlaying());
        EXPECT_FLOAT_EQ(source.PlaybackTime(), 0.0f);
        // Removes the finished source so that each row starts without the one before.
        engine::DestroyNow(source.Object());
    }
}

TEST_F(SilentAudioTest, ListenerPauseHoldsPlaybackExceptForSourcesThatIgnoreIt) {
    AudioSource& effect = Source("effect", 0.5f);
    AudioSource& music = Source("music", 0.5f);
    music.ignoreListenerPause = true;
    // Six frames put both sounds at about 0.1 s, with 0.4 s left, less than the second of pause
    // that follows.
    StepFrames(6);
    const float heldAt = effect.PlaybackTime();

    AudioListener::SetPaused(true);
    StepSeconds(1.0);
    // A listener pause leaves IsPlaying() true, unlike Pause() on the source itself, which makes
    // it false.
    EXPECT_TRUE(effect.IsPlaying()) << "held, not stopped";
    EXPECT_FLOAT_EQ(effect.PlaybackTime(), heldAt);
    EXPECT_FALSE(music.IsPlaying()) << "the music ran on to its end";

    AudioListener::SetPaused(false);
    StepFrames(2);
    EXPECT_GT(effect.PlaybackTime(), heldAt);
    StepSeconds(0.5);
    EXPECT_FALSE(effect.IsPlaying());
}

TEST_F(SilentAudioTest, ALoopWrapsAroundUntilStoppedAndPauseHoldsIt) {
    AudioSource& engineLoop = Source("engine", 0.25f, true);
    StepSeconds(2.1);
    ASSERT_TRUE(engineLoop.IsPlaying());
    // 2.1 s are eight full rounds of 0.25 s and 0.1 s of the ninth.
    EXPECT_NEAR(engineLoop.PlaybackTime(), 0.1f, 2e-3f);

    engineLoop.Pause();
    StepFrames(10);
    EXPECT_FALSE(engineLoop.IsPlaying());
    EXPECT_TRUE(engineLoop.IsPaused());
    EXPECT_NEAR(engineLoop.PlaybackTime(), 0.1f, 2e-3f);
    engineLoop.UnPause();
    StepFrames(3);
    EXPECT_TRUE(engineLoop.IsPlaying());
    // Resumes where it was held: 0.1 s plus three frames is 0.15 s. The ten paused frames add
    // nothing.
    EXPECT_NEAR(engineLoop.PlaybackTime(), 0.15f, 2e-3f);

    engineLoop.Stop();
    StepSeconds(0.5);
    EXPECT_FALSE(engineLoop.IsPlaying());
    EXPECT_FLOAT_EQ(engineLoop.PlaybackTime(), 0.0f);
}

TEST_F(SilentAudioTest, PlayOnCreateStartsWithTheObjectAndDeactivationStops) {
    AudioSource& onCreate = Source("starts", 1.0f);
    AudioSource& onDemand = Source("waits", 1.0f);
    // Set before the first step, because that is when a source with playOnCreate begins.
    onDemand.playOnCreate = false;
    StepFrames(30);
    EXPECT_TRUE(onCreate.IsPlaying());
    EXPECT_FALSE(onDemand.IsPlaying());

    onCreate.Object().SetActive(false);
    // Deactivation stops the sound within the call, with no frame stepped in between.
    EXPECT_FALSE(onCreate.IsPlaying());
    onDemand.Object().SetActive(false);
    onDemand.Play();  // a disabled source cannot play
    EXPECT_FALSE(onDemand.IsPlaying());
    EXPECT_TRUE(engine::Log::Contains("Cannot play the disabled sound source on waits"));

    onCreate.Object().SetActive(true);  // enabled again: starts over, as when its object was created
    // Starts within the call too, and from 0 instead of the half second it had reached.
    EXPECT_TRUE(onCreate.IsPlaying());
    EXPECT_FLOAT_EQ(onCreate.PlaybackTime(), 0.0f);
}

TEST_F(SilentAudioTest, SeekingMovesThePlaybackTimeWithinTheClip) {
    AudioSource& source = Source("music", 2.0f);
    StepFrames(1);
    source.SetPlaybackTime(1.5f);
    // 1.5 s plus 0.4 s stays just inside the 2 s clip, so the sound is still playing.
    StepSeconds(0.4);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(source.PlaybackTime(), 1.9f, 2e-3f);
    source.SetPlaybackTime(10.0f);  // clamped to the end: runs out on the next frame
    StepFrames(1);
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(SilentAudioTest, VolumeIsTheSourcesTimesItsMixerGroupsAndMuteSilencesIt) {
    engine::AudioMixerGroups::Clear();
    auto effects = engine::AudioMixerGroups::Register("Effects", 0.5f);
    EXPECT_EQ(engine::AudioMixerGroups::Register("Effects", 0.9f), effects) << "an existing group is kept";
    AudioSource& source = Source("crash", 1.0f);
    source.volume = 0.8f;
    source.outputMixerGroup = engine::AudioMixerGroups::Get("Effects");
    // 0.8 * 0.5 = 0.4. Had the second Register changed the group to 0.9, this would be 0.72.
    EXPECT_FLOAT_EQ(source.EffectiveVolume(), 0.4f);
    effects->SetVolume(0.25f);
    // No frame is stepped in this test: the product is worked out when asked for, so the group's
    // new volume shows at once.
    EXPECT_FLOAT_EQ(source.EffectiveVolume(), 0.2f);
    source.mute = true;
    EXPECT_FLOAT_EQ(source.EffectiveVolume(), 0.0f);
    engine::AudioMixerGroups::Clear();
}

// Builds its own runtime without an audio system. The 0.25 s clip lasts 15 frames, so it is still
// playing after 10 and over after 20.
TEST(AudioWithoutSystemTest, SourcesKeepTheirTimingWhenTheAppAddedNoAudioSystem) {
    testing_support::LogCapture capture;
    engine::Runtime runtime;
    auto& source = runtime.ActiveScene().CreateObject("beep").AddComponent<AudioSource>();
    source.clip = SineClip(0.25f);
    for (int frame = 0; frame < 10; ++frame) runtime.Step(1.0f / 60.0f);
    EXPECT_TRUE(source.IsPlaying());
    for (int frame = 0; frame < 10; ++frame) runtime.Step(1.0f / 60.0f);
    EXPECT_FALSE(source.IsPlaying());
}

}  // namespace
