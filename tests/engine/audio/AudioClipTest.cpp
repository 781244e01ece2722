/*
 * Tests audio clips, from plain sample buffers to clips whose samples are synthesised only when
 * something asks for them. The early tests cover length, sample layout and the registry of names.
 * For deferred clips a helper holds the synthesis at a gate, so a test can examine the clip
 * before, during and after its samples are made. The playback tests then run such a clip without a
 * device, where only its clock moves, and through a loopback device whose output can be read back.
 */
#include <gtest/gtest.h>

#include <AL/al.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioClips.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RuntimeFixture.h"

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
    // Two interleaved frames, left before right. Samples are scaled by 1/32768, so 16384 reads as
    // 0.5 and -32768 as exactly -1.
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
    // Twelve samples make two whole frames of six channels, so it is the channel count that is
    // refused here, not a remainder as in the clip above.
    const AudioClip surround("surround", 6, 44100, std::vector<float>(12, 0.1f));
    // A rate of zero would leave the length as a division by zero.
    const AudioClip noRate("noRate", 1, 0, std::vector<float>(10, 0.1f));
    for (const AudioClip* clip : {&odd, &surround, &noRate}) {
        EXPECT_TRUE(clip->Empty()) << clip->Name();
        EXPECT_FLOAT_EQ(clip->Length(), 0.0f) << clip->Name();
    }
    EXPECT_EQ(engine::Log::Messages(engine::LogLevel::Error).size(), 3u);
}

TEST(AudioClipsTest, ClipsAreFoundByTheNameTheyWereRegisteredUnder) {
    // The registry is static, so names left by other tests are removed first, and this test's own
    // at the end.
    engine::AudioClips::Clear();
    auto crash = std::make_shared<AudioClip>("crash", 1, 8000, std::vector<float>(800, 0.0f));
    engine::AudioClips::Register("crash/1", crash);
    EXPECT_EQ(engine::AudioClips::Get("crash/1"), crash);
    EXPECT_EQ(engine::AudioClips::Get("crash/2"), nullptr);
    auto replacement = std::make_shared<AudioClip>("crash b", 1, 8000, std::vector<float>(80, 0.0f));
    // Registering a name again replaces its clip instead of failing or keeping the first.
    engine::AudioClips::Register("crash/1", replacement);
    EXPECT_EQ(engine::AudioClips::Get("crash/1"), replacement);
    engine::AudioClips::Clear();
    EXPECT_FALSE(engine::AudioClips::Has("crash/1"));
    EXPECT_EQ(crash->Frames(), 800u) << "a clip outlives its name";
}

// --- Deferred clips ----------------------------------------------------------------------------------------

/// A deferred clip of a steady 0.5 level whose synthesis waits at a gate the test opens, and counts its runs.
class GatedClip {
public:
    static constexpr int kRate = 48000;

    // The renderer captures the shared gate and the frame count but not this object, so a worker
    // can still finish after the helper is gone.
    explicit GatedClip(float seconds) : gate(std::make_shared<Gate>()) {
        const auto frames = static_cast<std::size_t>(seconds * kRate);
        const auto render = [gate = gate, frames] {
            // A unique_lock, because the wait has to release the mutex; otherwise Open and Runs
            // would block for as long as the synthesis waits.
            std::unique_lock lock(gate->mutex);
            ++gate->runs;
            gate->thread = std::this_thread::get_id();
            // Bounded, so a caller that wrongly waits for it fails instead of hanging.
            gate->opened.wait_for(lock, std::chrono::seconds(10), [&] { return gate->open; });
            return std::vector<float>(frames, 0.5f);
        };
        // The frame count is passed along with the renderer, which is how the clip knows its
        // length before any sample exists.
        clip = std::make_shared<AudioClip>("gated", 1, kRate, frames, AudioClip::FloatRenderer(render));
    }
    // Releases a worker still waiting at the gate, which would otherwise sit there until its 10
    // seconds are up.
    ~GatedClip() { Open(); }

    void Open() {
        {
            // The flag changes under the mutex so that the worker can't check it, miss the change
            // and then sleep through the notification. Notifying after the block spares the woken
            // thread a wait for the lock.
            std::lock_guard lock(gate->mutex);
            gate->open = true;
        }
        gate->opened.notify_all();
    }
    int Runs() const {
        std::lock_guard lock(gate->mutex);
        return gate->runs;
    }
    // The thread of the latest synthesis, or an id that stands for no thread if none has begun.
    std::thread::id Thread() const {
        std::lock_guard lock(gate->mutex);
        return gate->thread;
    }
    /// Waits (up to 10 s) until a worker has begun the synthesis.
    bool WaitStarted() const {
        return Eventually([this] { return Runs() > 0; });
    }
    /// Waits (up to 10 s) until the samples are made.
    bool WaitReady() const {
        return Eventually([this] { return clip->SamplesReady(); });
    }

    std::shared_ptr<const AudioClip> clip;

private:
    template <class Done>
    static bool Eventually(Done done) {
        // Polls once a millisecond against a steady clock, which changes to the system time don't
        // affect, and asks once more at the end so the answer reflects the latest state.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    }

    struct Gate {
        mutable std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        int runs = 0;
        std::thread::id thread;
    };
    std::shared_ptr<Gate> gate;  // shared with the renderer, which may outlive this object
};

TEST(DeferredAudioClipTest, TheLengthIsKnownAtOnceAndTheSamplesAreMadeOnceOnAWorkerWhenFirstAskedFor) {
    GatedClip gated(0.5f);
    const AudioClip& clip = *gated.clip;
    EXPECT_EQ(clip.Frames(), 24000u);
    EXPECT_FLOAT_EQ(clip.Length(), 0.5f);
    EXPECT_FALSE(clip.Empty());
    EXPECT_FALSE(clip.SamplesReady());
    EXPECT_EQ(gated.Runs(), 0) << "nothing asked for the samples yet";

    // The gate is still shut, so both calls must return at once with false. The second must not
    // start another synthesis, which the run count at the end confirms.
    EXPECT_FALSE(clip.PrepareSamples()) << "preparing waited for the synthesis";
    EXPECT_FALSE(clip.PrepareSamples());
    gated.Open();
    std::vector<std::thread> readers;
    // Atomic because four threads add to it. They read frames 0, 5000, 10000 and 15000, all within
    // the 24000, and may get there before the synthesis is done, in which case they have to wait
    // for it.
    std::atomic<int> wrong{0};
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&, i] { wrong += clip.Sample(static_cast<std::size_t>(i) * 5000) != 0.5f; });
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(clip.SamplesReady());
    EXPECT_EQ(clip.FloatSamples().size(), 24000u);
    EXPECT_EQ(gated.Runs(), 1) << "every reader shares one synthesis";
    EXPECT_NE(gated.Thread(), std::this_thread::get_id());
}

TEST(DeferredAudioClipTest, ASynthesisOfAnotherLengthIsFittedToTheClipAndLogged) {
    testing_support::LogCapture capture;
    struct Row {
        std::size_t gives;  // samples the renderer returns for a stereo clip of 50 frames (100 samples)
        std::int16_t last;  // the clip's last sample afterwards
    };
    const Row rows[] = {
        {60, 0},     // too short: the rest is silence
        {150, 1000}, // too long: cut at the clip's end
        {100, 1000}, // right: left alone
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.gives);
        const AudioClip clip("stereo", 2, 8000, 50, AudioClip::Int16Renderer([gives = row.gives] {
                                 return std::vector<std::int16_t>(gives, 1000);
                             }));
        EXPECT_FALSE(clip.IsFloat());
        // Asking for the samples is what runs the renderer, so the fitting and its log message
        // happen here and not in the constructor.
        ASSERT_EQ(clip.Int16Samples().size(), 100u);
        EXPECT_EQ(clip.Int16Samples().back(), row.last);
        EXPECT_FLOAT_EQ(clip.Length(), 50.0f / 8000.0f);
    }
    // One error each for the short and the long row; the matching row logs nothing.
    EXPECT_EQ(engine::Log::Messages(engine::LogLevel::Error).size(), 2u);
}

class DeferredClipPlaybackTest : public testing_support::RuntimeFixture {
protected:
    void Open(engine::AudioOutput output) {
        audio = std::make_unique<engine::AudioSystem>(runtime, engine::AudioSettings{.output = output});
        Create("camera").AddComponent<engine::AudioListener>();
    }
    // Only sets the clip. The tests make no call to start it and rely on the source starting by
    // itself as frames are stepped.
    engine::AudioSource& Play(std::shared_ptr<const AudioClip> clip) {
        auto& source = Create("source").AddComponent<engine::AudioSource>();
        source.clip = std::move(clip);
        return source;
    }

    testing_support::LogCapture capture;
    std::unique_ptr<engine::AudioSystem> audio;
};

TEST_F(DeferredClipPlaybackTest, WithoutASoundDeviceItKeepsItsTimingAndIsNeverSynthesised) {
    Open(engine::AudioOutput::None);
    GatedClip gated(0.5f);
    engine::AudioSource& source = Play(gated.clip);
    StepFrames(27);  // 0.45 s
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(source.PlaybackTime(), 0.45f, 1e-4f);
    // 31 frames are about 0.517 s, just past the clip's 0.5 s.
    StepFrames(4);
    EXPECT_FALSE(source.IsPlaying()) << "it ran out at its length, as a clip with samples does";
    EXPECT_EQ(gated.Runs(), 0);
}

TEST_F(DeferredClipPlaybackTest, ThroughADeviceItIsSilentUntilSynthesisedAndThenJoinsWhereItsClockIs) {
    Open(engine::AudioOutput::Loopback);
    ASSERT_NE(audio->Device(), nullptr);
    // Three seconds outlast the 41 frames stepped below, so the clip can't run out before it is
    // heard.
    GatedClip gated(3.0f);
    engine::AudioSource& source = Play(gated.clip);
    StepFrames(30);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_EQ(source.AlSource(), 0u) << "a voice before there is anything to play";
    EXPECT_TRUE(gated.WaitStarted()) << "the device asked for the samples";
    // Marks where the silent part of the output ends, so the loudness check below looks only at
    // what was rendered after the gate opened.
    const std::size_t silentSamples = audio->Rendered().size();
    for (float sample : audio->Rendered()) ASSERT_EQ(sample, 0.0f);

    gated.Open();
    // The synthesis finishes on another thread, so the test waits for it in real time before
    // stepping the frame in which the source can join.
    ASSERT_TRUE(gated.WaitReady());
    StepFrames(1);
    ASSERT_NE(source.AlSource(), 0u);
    ALfloat offset = -1.0f;
    alGetSourcef(source.AlSource(), AL_SEC_OFFSET, &offset);
    // 31 frames at 60 per second are about 0.517 s; the tolerance is one and a half frames. A clip
    // started from its beginning would read close to 0.
    EXPECT_NEAR(offset, 31.0f / 60.0f, 1.5f / 60.0f) << "it starts where its clock has got to, not at the start";
    StepFrames(10);
    const std::vector<float>& out = audio->Rendered();
    double loud = 0.0;
    // Takes the peak of the later output. The clip is a steady 0.5, so the limit of 0.2 below
    // leaves room for some loss of level on the way.
    for (std::size_t i = silentSamples; i < out.size(); ++i) loud = std::max(loud, double(std::fabs(out[i])));
    EXPECT_GT(loud, 0.2) << "heard once it joined";
    EXPECT_EQ(gated.Runs(), 1);
}

}  // namespace
