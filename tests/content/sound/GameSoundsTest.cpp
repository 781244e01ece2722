#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/sound/GameSounds.h"
#include "engine/audio/AudioClips.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SignalMeasures.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "tests/support/LogCapture.h"

namespace {

using engine::AudioClip;

struct Expected {
    const char* name;
    int channels;
    float minSeconds;
    float maxSeconds;
    bool loop = false;  ///< played looping by the car, so it must join itself without a click or a gap
};

const Expected kSounds[] = {
    {.name = "crash/1", .channels = 1, .minSeconds = 0.8f, .maxSeconds = 2.5f},
    {.name = "crash/2", .channels = 1, .minSeconds = 0.8f, .maxSeconds = 2.5f},
    {.name = "crash/3", .channels = 1, .minSeconds = 0.8f, .maxSeconds = 2.5f},
    {.name = "crash/4", .channels = 1, .minSeconds = 0.8f, .maxSeconds = 2.5f},
    {.name = "ui/label-slide", .channels = 1, .minSeconds = 0.3f, .maxSeconds = 0.8f},
    {.name = "ui/counting", .channels = 1, .minSeconds = 0.02f, .maxSeconds = 0.15f},
    {.name = "ui/click", .channels = 1, .minSeconds = 0.03f, .maxSeconds = 0.2f},
    {.name = "tyre/squeal", .channels = 1, .minSeconds = 1.0f, .maxSeconds = 4.0f, .loop = true},
    {.name = "music/1", .channels = 2, .minSeconds = 20.0f, .maxSeconds = 40.0f},
    {.name = "music/2", .channels = 2, .minSeconds = 20.0f, .maxSeconds = 40.0f},
    {.name = "music/3", .channels = 2, .minSeconds = 20.0f, .maxSeconds = 40.0f},
};

double Rms(const AudioClip& clip, int channel, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += double(clip.Sample(i, channel)) * clip.Sample(i, channel);
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

class GameSoundsTest : public ::testing::Test {
protected:
    // Synthesis takes a while in a sanitizer build, so the suite registers the sounds once.
    static void SetUpTestSuite() {
        testing_support::LogCapture capture;
        engine::AudioClips::Clear();
        content::RegisterGameSounds();
    }
    static void TearDownTestSuite() { engine::AudioClips::Clear(); }
};

TEST_F(GameSoundsTest, EveryNamedSoundIsRegisteredWithItsShape) {
    for (const Expected& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        const auto clip = engine::AudioClips::Get(sound.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->Channels(), sound.channels);
        EXPECT_GE(clip->Length(), sound.minSeconds);
        EXPECT_LE(clip->Length(), sound.maxSeconds);
        EXPECT_GE(clip->SampleRate(), 22050);
    }
    EXPECT_EQ(engine::AudioClips::Names().size(), std::size(kSounds)) << "no sound the data files do not know";
}

TEST_F(GameSoundsTest, SoundsAreAudibleWithoutClippingAndOneShotsStartAndEndOnSilence) {
    for (const Expected& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        const auto clip = engine::AudioClips::Get(sound.name);
        ASSERT_NE(clip, nullptr);
        for (int channel = 0; channel < clip->Channels(); ++channel) {
            float peak = 0.0f;
            for (std::size_t i = 0; i < clip->Frames(); ++i) peak = std::max(peak, std::fabs(clip->Sample(i, channel)));
            EXPECT_GT(peak, 0.3f);
            EXPECT_LE(peak, 1.0f);
            EXPECT_GT(Rms(*clip, channel, 0, clip->Frames()), 0.02);
            if (!sound.loop) {
                EXPECT_LT(std::fabs(clip->Sample(0, channel)), 1e-3f) << "a click at the start";
                EXPECT_LT(std::fabs(clip->Sample(clip->Frames() - 1, channel)), 1e-3f) << "a click at the end";
            }
        }
    }
}

TEST_F(GameSoundsTest, LoopsJoinThemselvesWithoutAClickOrAGap) {
    for (const Expected& sound : kSounds) {
        if (!sound.loop) continue;
        SCOPED_TRACE(sound.name);
        const auto clip = engine::AudioClips::Get(sound.name);
        ASSERT_NE(clip, nullptr);
        const std::size_t frames = clip->Frames();
        double stepSquares = 0.0;
        for (std::size_t i = 1; i < frames; ++i) stepSquares += std::pow(clip->Sample(i) - clip->Sample(i - 1), 2.0);
        const double typicalStep = std::sqrt(stepSquares / double(frames - 1));
        EXPECT_LT(std::fabs(clip->Sample(0) - clip->Sample(frames - 1)), 4.0 * typicalStep)
            << "the last sample does not run on into the first";

        // Compare the mean of the 32 samples after a point with the 32 before it: at the seam (the end running
        // back into the start) that step must look like anywhere else. Averaging keeps the hiss from hiding
        // a jump in the tone, which is what one hears as a click once a second.
        constexpr std::size_t kSpan = 32;
        const auto at = [&](std::size_t i) { return double(clip->Sample(i % frames)); };
        const auto step = [&](std::size_t i) {  // around frame i of the loop played twice
            double before = 0.0, after = 0.0;
            for (std::size_t k = 0; k < kSpan; ++k) {
                before += at(i + frames - 1 - k);
                after += at(i + k);
            }
            return (after - before) / kSpan;
        };
        double squares = 0.0;
        for (std::size_t i = kSpan; i + kSpan < frames; ++i) squares += step(i) * step(i);
        const double typical = std::sqrt(squares / double(frames - 2 * kSpan));
        EXPECT_LT(std::fabs(step(0)), 3.0 * typical) << "a step in the tone where the loop joins";

        const auto edge = static_cast<std::size_t>(clip->SampleRate() / 50);  // 20 ms either side of the seam
        const double whole = Rms(*clip, 0, 0, frames);
        EXPECT_GT(Rms(*clip, 0, 0, edge), 0.5 * whole) << "a dip in loudness where the loop starts";
        EXPECT_GT(Rms(*clip, 0, frames - edge, frames), 0.5 * whole) << "a dip in loudness where the loop ends";
    }
}

// Cymbals, hats, a tyre's hiss and breaking glass are bright, but real ones roll off towards the top of
// hearing; noise left flat to 22 kHz sounds like a hiss on the speakers instead. Each sound's power density in
// the top band must lie well under its density in the band where brightness lives.
TEST_F(GameSoundsTest, NoSoundIsBrightAllTheWayUpToTheTopOfHearing) {
    using engine::SignalMeasures;
    for (const Expected& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        const auto clip = engine::AudioClips::Get(sound.name);
        ASSERT_NE(clip, nullptr);
        std::vector<float> mono(clip->Frames());
        for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = clip->Sample(i, 0);
        const std::vector<double> spectrum = SignalMeasures::AverageSpectrum(mono, 2048);
        const double rate = clip->SampleRate();
        const double top = SignalMeasures::PowerShare(spectrum, rate, 16000.0, 22050.0) / 6050.0;
        const double bright = SignalMeasures::PowerShare(spectrum, rate, 6000.0, 12000.0) / 6000.0;
        std::printf("%-14s top band %+.1f dB against 6..12 kHz\n", sound.name, 10.0 * std::log10(top / bright));
        EXPECT_LT(top, 0.1 * bright) << "within 10 dB of its brightness all the way up";
    }
}

TEST_F(GameSoundsTest, MusicIsStereoAndEveryTrackIsItsOwn) {
    std::vector<std::shared_ptr<const AudioClip>> tracks;
    for (const char* name : {"music/1", "music/2", "music/3"}) tracks.push_back(engine::AudioClips::Get(name));
    for (const auto& track : tracks) {
        ASSERT_NE(track, nullptr);
        double difference = 0.0;
        for (std::size_t i = 0; i < track->Frames(); ++i) difference += std::fabs(track->Sample(i, 0) - track->Sample(i, 1));
        EXPECT_GT(difference / double(track->Frames()), 1e-3) << track->Name() << ": left and right are the same";
    }
    EXPECT_NE(tracks[0]->Frames(), tracks[1]->Frames());
    EXPECT_NE(tracks[1]->Frames(), tracks[2]->Frames());
}

TEST_F(GameSoundsTest, SoundsWaitForTheirFirstUseAndAreTheSameOnEveryRun) {
    testing_support::LogCapture capture;
    const std::vector<content::GameSound> again = content::MakeGameSounds();
    ASSERT_EQ(again.size(), std::size(kSounds));
    for (const content::GameSound& sound : again) {
        SCOPED_TRACE(sound.name);
        EXPECT_FALSE(sound.clip->SamplesReady()) << "synthesised before anything needed it";
        const auto registered = engine::AudioClips::Get(sound.name);
        ASSERT_NE(registered, nullptr);
        ASSERT_NE(registered, sound.clip) << "a fresh synthesis, not the same object";
        EXPECT_TRUE(std::ranges::equal(registered->FloatSamples(), sound.clip->FloatSamples()));
        EXPECT_TRUE(std::ranges::equal(registered->Int16Samples(), sound.clip->Int16Samples()));
        EXPECT_EQ(registered->Frames(), sound.clip->Frames());
        EXPECT_TRUE(sound.clip->SamplesReady());
    }
    // A clip whose synthesis gives another length than the one it was timed by says so.
    EXPECT_TRUE(engine::Log::Messages(engine::LogLevel::Error).empty());
}

TEST_F(GameSoundsTest, AnEffectAndATrackPlayThroughOpenAlSoft) {
    testing_support::LogCapture capture;
    engine::Runtime runtime;
    engine::AudioSystem audio(runtime, {.output = engine::AudioOutput::Loopback});
    ASSERT_NE(audio.Device(), nullptr);
    engine::AudioListener::SetPaused(false);
    runtime.ActiveScene().CreateObject("camera").AddComponent<engine::AudioListener>();
    const auto rate = static_cast<std::size_t>(audio.Device()->SampleRate());
    const auto energy = [&](std::size_t from, std::size_t to) {
        const std::vector<float>& out = audio.Rendered();
        double sum = 0.0;
        for (std::size_t i = from * 2; i < std::min(to * 2, out.size()); ++i) sum += double(out[i]) * out[i];
        return sum / double(to - from);
    };

    // A mono float effect at 44.1 kHz, resampled by the library to the device's rate. The game starts the effects'
    // synthesis when the device opens; this waits for it, so the impact is mixed from the first frame.
    content::PrepareSoundEffects();
    auto& crash = runtime.ActiveScene().CreateObject("crash").AddComponent<engine::AudioSource>();
    crash.clip = engine::AudioClips::Get("crash/1");
    ASSERT_NE(crash.clip, nullptr);
    ASSERT_FALSE(crash.clip->FloatSamples().empty());
    const int frames = static_cast<int>(crash.clip->Length() * 60.0f) + 2;
    for (int frame = 0; frame < frames; ++frame) runtime.Step(1.0f / 60.0f);
    EXPECT_FALSE(crash.IsPlaying());
    EXPECT_GT(energy(0, rate / 5), 1e-3) << "the impact";
    engine::DestroyNow(crash.Object());
    audio.ClearRendered();

    // A stereo 16-bit track in the other sample format, played before its synthesis: it keeps time silently
    // while a worker writes it, then joins the mix where its clock has got to.
    const std::vector<content::GameSound> fresh = content::MakeGameSounds();  // the registered ones may be done
    const auto found = std::ranges::find(fresh, std::string("music/1"), &content::GameSound::name);
    ASSERT_NE(found, fresh.end());
    const auto track = found->clip;
    ASSERT_FALSE(track->SamplesReady());
    auto& music = runtime.ActiveScene().CreateObject("music").AddComponent<engine::AudioSource>();
    music.clip = track;
    int joinedAt = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (music.AlSource() == 0 && std::chrono::steady_clock::now() < giveUp) {
        runtime.Step(1.0f / 60.0f);
        ++joinedAt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_NE(music.AlSource(), 0u) << "the track never joined";
    EXPECT_TRUE(track->SamplesReady());
    EXPECT_NEAR(music.PlaybackTime(), joinedAt / 60.0f, 1e-3f) << "its clock ran on while it was silent";
    for (int frame = 0; frame < 300; ++frame) runtime.Step(1.0f / 60.0f);
    EXPECT_TRUE(music.IsPlaying());
    const std::size_t joined = rate * static_cast<std::size_t>(joinedAt) / 60;
    EXPECT_GT(energy(joined + rate, joined + rate * 4), 1e-3) << "the intro's chords";
}

}  // namespace
