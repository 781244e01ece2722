// The music player on OpenAL Soft's loopback device: what it plays, when, and how loud, read back from both
// the sources and the mixed output.

#include "game/options/MusicPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoading.h"
#include "engine/core/Time.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/shared/GameMixerGroups.h"
#include "game/options/OptionsManager.h"
#include "game/services/AdManager.h"
#include "tests/engine/audio/AudioTestClips.h"
#include "tests/support/EventRaiser.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::AudioListener;
using game::MusicPlayer;
using testing_support::SineClip;

// Set during the initialisation of globals, before a test can open a device, because OpenAL Soft
// reads the variable when it loads its drivers. The last argument 0 keeps a value already in the
// environment, and setenv returns 0 then too.
const bool kNullBackend = setenv("ALSOFT_DRIVERS", "null", 0) == 0;

/// Mean square of the left channel over [from, to) seconds of the mix.
double Energy(const engine::AudioSystem& audio, double from, double to) {
    // Samples are interleaved left and right, so frame n has its left sample at index 2n and the
    // buffer holds size / 2 frames. The end is clamped to that count, and an empty range gives 0
    // instead of a division by zero. A steady sine of amplitude 0.2 gives 0.2 * 0.2 / 2 = 0.02,
    // the level the tests use for audible music.
    const std::vector<float>& stereo = audio.Rendered();
    const double rate = audio.Device()->SampleRate();
    const auto first = static_cast<std::size_t>(from * rate);
    const auto last = std::min(static_cast<std::size_t>(to * rate), stereo.size() / 2);
    double sum = 0.0;
    for (std::size_t frame = first; frame < last; ++frame) sum += double(stereo[frame * 2]) * stereo[frame * 2];
    return last > first ? sum / double(last - first) : 0.0;
}

// Only builds the object and steps no frame, so the clips are in place before the player starts.
// It takes the scene as a parameter because a scene recipe calls it too, for a scene that is still
// being built.
MusicPlayer& AddPlayerTo(engine::Scene& scene, std::vector<std::shared_ptr<const engine::AudioClip>> clips) {
    engine::SceneObject& object = scene.CreateObject("Music");
    object.AddComponent<engine::AudioSource>();
    auto& player = object.AddComponent<MusicPlayer>();
    player.clips = std::move(clips);
    return player;
}

class MusicPlayerTest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(kNullBackend);
        // The loopback device renders into memory instead of to a sound card, which is what lets
        // Energy read the mix back.
        audio = std::make_unique<engine::AudioSystem>(runtime, engine::AudioSettings{.output = engine::AudioOutput::Loopback});
        ASSERT_NE(audio->Device(), nullptr) << "OpenAL Soft's loopback device did not open";
        Create("Camera").AddComponent<AudioListener>();
    }

    MusicPlayer& AddPlayer(std::vector<std::shared_ptr<const engine::AudioClip>> clips) {
        MusicPlayer& player = AddPlayerTo(runtime.ActiveScene(), std::move(clips));
        StepFrames(1);  // created, enabled and started: its pause before the playlist runs from here
        return player;
    }

    testing_support::MemoryPrefs prefs;
    testing_support::LogCapture log;
    // Declared last so that it is destroyed first, while the log, the preferences and the runtime
    // it was built on still exist.
    std::unique_ptr<engine::AudioSystem> audio;
};

TEST_F(MusicPlayerTest, PlaysThePlaylistInOrderAfterASecondAndStartsOverAfterAnotherSecond) {
    const auto first = SineClip(0.5f, 330.0f);
    const auto second = SineClip(0.25f, 550.0f);
    MusicPlayer& player = AddPlayer({first, second});
    engine::AudioSource& source = *player.audioSource.Get();
    EXPECT_TRUE(source.ignoreListenerPause);
    EXPECT_FALSE(source.loop);
    EXPECT_EQ(source.outputMixerGroup, game::GameMixerGroups::Music());

    // The times add up as 1 s pause, 0.5 s clip, 0.25 s clip, then another 1 s pause: clips start
    // at 1.0, 1.5, 2.75 and 3.25 s. Each sample lies clear of those changes, so being a frame
    // early or late does not matter.
    struct Sample {
        double at;  // (s) since the player started
        const engine::AudioClip* playing;
    } timeline[] = {
        {0.5, nullptr},          // the pause before the playlist
        {1.2, first.get()},      // first clip from 1 s
        {1.6, second.get()},     // the second straight after the first's 0.5 s
        {2.2, nullptr},          // the pause before it starts over, from 1.75 s
        {2.9, first.get()},      // round again from 2.75 s
        {3.35, second.get()},
    };
    double now = 0.0;
    for (const Sample& sample : timeline) {
        // The table holds absolute times but stepping takes a duration, so the step from 0.5 to
        // 1.2 is 0.7 s.
        StepSeconds(sample.at - now);
        now = sample.at;
        const bool playing = source.IsPlaying();
        EXPECT_EQ(playing ? source.PlayingClip().get() : nullptr, sample.playing) << "at " << sample.at << " s";
    }
    // What came out of the mixer agrees: silence first, then the tone.
    EXPECT_LT(Energy(*audio, 0.05, 0.95), 1e-8);
    // Lies inside the first clip's 1.0 to 1.5 s with a margin at both ends, so neither the pause
    // nor the second tone enters the average.
    EXPECT_GT(Energy(*audio, 1.1, 1.45), 0.02);
    EXPECT_LT(Energy(*audio, 1.85, 2.7), 1e-8) << "the pause before the playlist starts over";
}

TEST_F(MusicPlayerTest, AnEmptyPlaylistStaysSilentAndKeepsWaiting) {
    MusicPlayer& player = AddPlayer({});
    // Long enough for a 1 s pause to run out three times with nothing to play.
    StepSeconds(3.5);
    EXPECT_FALSE(player.audioSource.Get()->IsPlaying());
    EXPECT_LT(Energy(*audio, 0.0, 3.5), 1e-10);
}

TEST_F(MusicPlayerTest, VolumesAreMasterOnTheListenerAndMaxTimesMusicOnTheEmitter) {
    struct Case {
        float master, music, maxVolume;
        float listener, emitter;  // expected gains; the music is heard at their product
    } cases[] = {
        {0.5f, 0.5f, 1.0f, 0.5f, 0.5f},   // a quarter of full scale; other sounds at half
        {1.0f, 0.2f, 0.6f, 1.0f, 0.12f},  // the music slider never reaches the other sounds
        {0.0f, 1.0f, 1.0f, 0.0f, 1.0f},   // master off silences everything
    };
    // The stored volumes apply from the start.
    engine::PreferenceStore::SetFloat("MasterVolume", 0.3f);
    engine::PreferenceStore::SetFloat("MusicVolume", 0.4f);
    MusicPlayer& player = AddPlayer({SineClip(10.0f)});
    game::OptionsManager& options = Create("Options").AddComponent<game::OptionsManager>();
    engine::AudioSource& source = *player.audioSource.Get();
    EXPECT_FLOAT_EQ(AudioListener::Volume(), 0.3f);
    EXPECT_FLOAT_EQ(source.EffectiveVolume(), 0.4f);
    StepSeconds(1.2);
    ASSERT_TRUE(source.IsPlaying());
    for (const Case& c : cases) {
        player.maxVolume = c.maxVolume;
        engine::PreferenceStore::SetFloat("MasterVolume", c.master);
        engine::PreferenceStore::SetFloat("MusicVolume", c.music);
        options.OnUpdate();  // applied at once, not next frame
        EXPECT_FLOAT_EQ(AudioListener::Volume(), c.listener);
        EXPECT_FLOAT_EQ(source.EffectiveVolume(), c.emitter);
        StepFrames(1);
        ALfloat gain = -1.0f;
        alGetSourcef(source.AlSource(), AL_GAIN, &gain);
        EXPECT_FLOAT_EQ(gain, c.emitter);
    }

    engine::PreferenceStore::SetFloat("MasterVolume", 0.9f);
    const engine::Handle<engine::SceneObject> second(&AddPlayerTo(runtime.ActiveScene(), {}).Object());
    StepFrames(1);
    EXPECT_FALSE(second.Alive()) << "a later player gives way to the first";
    EXPECT_FLOAT_EQ(AudioListener::Volume(), 0.0f) << "and applies nothing";
}

// An offline race's pause stops game time; the playlist runs on real time, as the music does, so a long pause
// has music under it all the way through, with no more silence than the playlist's own one-second pause.
TEST_F(MusicPlayerTest, ThePlaylistGoesOnThroughASixtySecondPause) {
    const auto first = SineClip(20.0f, 330.0f);
    const auto second = SineClip(25.0f, 550.0f);
    MusicPlayer& player = AddPlayer({first, second});
    engine::AudioSource& source = *player.audioSource.Get();
    StepSeconds(1.1);
    ASSERT_EQ(source.PlayingClip(), first);

    // What the race's pause does offline: scaled time stops and every other sound holds.
    engine::Time::SetScale(0.0f);
    AudioListener::SetPaused(true);
    std::vector<std::shared_ptr<const engine::AudioClip>> started;
    int silentFrames = 0, longestSilence = 0;
    for (int frame = 0; frame < 60 * 60; ++frame) {
        StepFrames(1);
        if (source.IsPlaying() && (started.empty() || started.back() != source.PlayingClip()))
            started.push_back(source.PlayingClip());
        silentFrames = source.IsPlaying() ? 0 : silentFrames + 1;
        longestSilence = std::max(longestSilence, silentFrames);
    }
    ASSERT_EQ(started.size(), 3u) << "the first clip, the second, and the first again";
    EXPECT_EQ(started[1], second);
    EXPECT_EQ(started[2], first);
    EXPECT_LE(longestSilence, 61) << "frames without music: only the pause before the playlist starts over";
    EXPECT_GT(Energy(*audio, 50.0, 59.0), 0.02) << "heard at the end of the pause";
    engine::Time::SetScale(1.0f);
    AudioListener::SetPaused(false);
}

TEST_F(MusicPlayerTest, SurvivesASceneLoadWithItsPlaceInThePlaylistAndTheNewScenesPlayerGoes) {
    // The registry is shared by the whole process, so it is cleared before use and again at the
    // end to keep this scene out of other tests.
    engine::SceneRegistry::Clear();
    engine::SceneRegistry::Register(1, "With its own player", [] {
        struct Recipe : engine::SceneRecipe {
            void Build(engine::Scene& scene) override { AddPlayerTo(scene, {SineClip(5.0f, 880.0f)}); }
        };
        return std::make_unique<Recipe>();
    });
    const auto song = SineClip(5.0f, 330.0f);
    MusicPlayer& player = AddPlayer({song});
    // 2 s less the 1 s pause puts the song about 1 s in, far enough for a restart after the load
    // to show in the playback time.
    StepSeconds(2.0);
    const float before = player.audioSource.Get()->PlaybackTime();
    ASSERT_GT(before, 0.9f);

    const engine::Handle<MusicPlayer> kept(&player);
    ASSERT_TRUE(runtime.LoadScene(1));
    StepSeconds(0.5);
    // Asserted before the player reference is used again, since the load could have destroyed its
    // object.
    ASSERT_TRUE(kept.Alive());
    EXPECT_EQ(MusicPlayer::Instance(), &player);
    EXPECT_EQ(player.audioSource.Get()->PlayingClip(), song);
    EXPECT_NEAR(player.audioSource.Get()->PlaybackTime(), before + 0.5f, 0.05f) << "the song did not restart";
    // The surviving player is not counted either: it is alive, yet not among the active scene's
    // objects.
    int players = 0;
    for (engine::SceneObject* object : runtime.ActiveScene().Objects())
        if (object->FindComponent<MusicPlayer>()) ++players;
    EXPECT_EQ(players, 0) << "the new scene's player removed itself";
    engine::SceneRegistry::Clear();
}

TEST_F(MusicPlayerTest, AFullScreenAdMutesTheMusicWithoutLosingItsPlace) {
    MusicPlayer& player = AddPlayer({SineClip(5.0f)});
    engine::AudioSource& source = *player.audioSource.Get();
    StepSeconds(1.5);
    testing_support::RaiseAsOwner(game::AdManager::OnFullScreenAdOpened);  // as the ad managers announce one
    player.HandleOnAdsOpened();                     // a second notice changes nothing
    audio->ClearRendered();
    StepSeconds(1.0);
    EXPECT_TRUE(source.mute);
    EXPECT_TRUE(source.IsPlaying()) << "it keeps its place under the ad";
    EXPECT_LT(Energy(*audio, 0.1, 1.0), 1e-8);
    testing_support::RaiseAsOwner(game::AdManager::OnFullScreenAdClosed);
    audio->ClearRendered();
    StepSeconds(0.5);
    EXPECT_GT(Energy(*audio, 0.1, 0.5), 0.02);
    EXPECT_NEAR(source.PlaybackTime(), 2.0f, 0.05f) << "3 s after the start, one of them the pause";
    EXPECT_EQ(std::ranges::count(engine::Log::Messages(), std::string("HandleOnAdsOpened")), 2);
    EXPECT_EQ(std::ranges::count(engine::Log::Messages(), std::string("HandleOnAdsClosed")), 1);
}

}  // namespace
