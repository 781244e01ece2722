// Sound through OpenAL Soft itself: a loopback device mixes into memory in step with the runtime, so these
// tests read what reached the library and what came out of it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "engine/audio/AudioHighPassFilter.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioLowPassFilter.h"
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
using engine::Vec3;
using testing_support::NoiseClip;
using testing_support::SineClip;

// The default device of this test program is OpenAL Soft's silent output, unless the caller chose another
// backend; the library reads this once, on its first call.
const bool kNullBackend = setenv("ALSOFT_DRIVERS", "null", 0) == 0;

// The result is in OpenAL's axes, so its z has the opposite sign to the engine's.
Vec3 AlSourceVector(unsigned source, ALenum parameter) {
    ALfloat x = 0, y = 0, z = 0;
    alGetSource3f(source, parameter, &x, &y, &z);
    return {x, y, z};
}

ALint AlState(unsigned source) {
    // Zero is none of OpenAL's source states, so a query that fails cannot pass for playing or
    // paused.
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

float AlGain(unsigned source) {
    // A gain is never negative, so -1 left in place shows a failed query, where 0 would look like
    // a muted source.
    ALfloat gain = -1.0f;
    alGetSourcef(source, AL_GAIN, &gain);
    return gain;
}

/// Mean square of one channel (0 left, 1 right) of interleaved stereo, over frames [from, to).
double Energy(const std::vector<float>& stereo, int channel, std::size_t from, std::size_t to) {
    double sum = 0.0;
    // Two floats make one frame, so 9600 floats hold 4800 frames. The range is cut to what was
    // rendered, and one that ends up empty gives 0 instead of dividing by zero.
    to = std::min(to, stereo.size() / 2);
    for (std::size_t frame = from; frame < to; ++frame) sum += double(stereo[frame * 2 + channel]) * stereo[frame * 2 + channel];
    return to > from ? sum / double(to - from) : 0.0;
}

/// Mean square of the first difference of the left channel: white noise puts half its energy above fs/4
/// where the difference doubles it, low-passed noise has almost none there.
double DifferenceEnergy(const std::vector<float>& stereo, std::size_t from, std::size_t to) {
    double sum = 0.0;
    to = std::min(to, stereo.size() / 2);
    // Starts one frame late because each difference needs the sample before it. Frames [0, 4)
    // therefore give three differences, which is why the sum is divided by to - from - 1.
    for (std::size_t frame = from + 1; frame < to; ++frame) {
        const double d = double(stereo[frame * 2]) - stereo[(frame - 1) * 2];
        sum += d * d;
    }
    return to > from + 1 ? sum / double(to - from - 1) : 0.0;
}

class LoopbackAudioTest : public testing_support::RuntimeFixture {
protected:
    // An ASSERT inside Open returns from Open alone. The wrapper passes the failure on, so that
    // set-up stops too.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open({.output = engine::AudioOutput::Loopback})); }

    /// Replaces the fixture's audio system (one exists at a time) and adds a listener at the origin.
    void Open(engine::AudioSettings settings) {
        // The old system must be gone before the new one is built. Assigning straight over it
        // would construct the second while the first still exists.
        audio.reset();
        audio = std::make_unique<engine::AudioSystem>(runtime, settings);
        ASSERT_NE(audio->Device(), nullptr) << "OpenAL Soft's loopback device did not open";
        listener = &Create("camera").AddComponent<AudioListener>();
    }

    // A blend of 0 makes a sound without a position, 1 a fully positional one. The tests set the
    // rest through the returned reference before stepping, and the sound then starts by itself on
    // the first stepped frame.
    AudioSource& Source(const char* name, std::shared_ptr<const engine::AudioClip> clip, float blend = 0.0f) {
        auto& source = Create(name).AddComponent<AudioSource>();
        source.clip = std::move(clip);
        source.spatialBlend = blend;
        return source;
    }

    testing_support::LogCapture capture;
    // Destroyed before the base class's runtime, which it was built on and must not outlive.
    std::unique_ptr<engine::AudioSystem> audio;
    AudioListener* listener = nullptr;
};

TEST_F(LoopbackAudioTest, AClipIsMixedToItsEndAndItsVoiceIsGivenBack) {
    // Opening the audio system made its context current, so this finds the loopback device. It
    // serves the printed line, which tells which OpenAL the results came from.
    ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
    std::cout << "OpenAL device: " << alcGetString(device, ALC_DEVICE_SPECIFIER) << " (loopback, "
              << audio->Device()->SampleRate() << " Hz, " << audio->Device()->VoiceLimit() << " voices, EFX "
              << (audio->Device()->HasEfx() ? "yes" : "no") << ")\n";

    AudioSource& tone = Source("tone", SineClip(0.3f, 440.0f, 0.5f));
    StepFrames(1);
    // A source name of 0 means that the sound holds no voice.
    ASSERT_NE(tone.AlSource(), 0u);
    EXPECT_EQ(AlState(tone.AlSource()), AL_PLAYING);
    EXPECT_EQ(audio->Device()->VoicesInUse(), 1);
    // Twice the clip's length, so the end of the clip and the return of its voice both fall inside
    // the step.
    StepSeconds(0.6);
    EXPECT_FALSE(tone.IsPlaying());
    EXPECT_EQ(tone.AlSource(), 0u);
    EXPECT_EQ(audio->Device()->VoicesInUse(), 0);

    // One buffer of interleaved stereo that starts with the first stepped frame, so a time in
    // seconds times the rate gives the frame to look at.
    const std::vector<float>& out = audio->Rendered();
    const auto rate = static_cast<std::size_t>(audio->Device()->SampleRate());
    ASSERT_GE(out.size() / 2, rate * 6 / 10);
    // A centred 0.5 sine carries 0.125 mean square; OpenAL's panning splits it between the channels.
    const double left = Energy(out, 0, rate / 100, rate * 28 / 100);
    // The window runs from 0.01 s to 0.28 s, clear of both edges of the 0.3 s clip.
    const double right = Energy(out, 1, rate / 100, rate * 28 / 100);
    EXPECT_GT(left, 0.02);
    EXPECT_NEAR(left, right, left * 0.05) << "a non-positional sound sits in the middle";
    // Starts 0.05 s after the clip ends, which leaves room for the mixer's tail to die away.
    EXPECT_LT(Energy(out, 0, rate * 35 / 100, rate * 6 / 10), 1e-8) << "silence after the clip ended";
}

TEST_F(LoopbackAudioTest, PositionalSourcesAndTheListenerFollowTheirObjects) {
    listener->Object().SetPosition({1.0f, 2.0f, 3.0f});
    AudioSource& car = Source("car", SineClip(2.0f), 1.0f);
    car.dopplerLevel = 0.5f;
    car.Object().SetPosition({3.0f, 0.0f, 4.0f});
    StepFrames(1);
    ASSERT_NE(car.AlSource(), 0u);
    ALint relative = -1;
    alGetSourcei(car.AlSource(), AL_SOURCE_RELATIVE, &relative);
    // A source relative to the listener would ignore where the listener stands, so both have to be
    // given in world coordinates.
    EXPECT_EQ(relative, AL_FALSE);
    // OpenAL looks down -Z where the engine looks down +Z.
    EXPECT_EQ(AlSourceVector(car.AlSource(), AL_POSITION), Vec3(3.0f, 0.0f, -4.0f));
    ALfloat lx = 0, ly = 0, lz = 0;
    alGetListener3f(AL_POSITION, &lx, &ly, &lz);
    EXPECT_EQ(Vec3(lx, ly, lz), Vec3(1.0f, 2.0f, -3.0f));

    car.Object().SetPosition({4.0f, 0.0f, 4.0f});  // 1 m in one frame: 60 m/s along +X
    StepFrames(1);
    EXPECT_EQ(AlSourceVector(car.AlSource(), AL_POSITION), Vec3(4.0f, 0.0f, -4.0f));
    const Vec3 velocity = AlSourceVector(car.AlSource(), AL_VELOCITY);
    // The Doppler level is applied by scaling the velocity handed to OpenAL: 1 m in 1/60 s is 60
    // m/s, times 0.5 is 30.
    EXPECT_NEAR(velocity.x, 30.0f, 1e-3f) << "60 m/s at Doppler level 0.5";
    EXPECT_NEAR(velocity.z, 0.0f, 1e-3f);

    // A jump of 496 m in one frame. Taken as motion it would bend the pitch wildly, so the
    // velocity must be zero instead.
    car.Object().SetPosition({500.0f, 0.0f, 4.0f});  // a respawn, not a 30 km/s flight
    StepFrames(1);
    EXPECT_EQ(AlSourceVector(car.AlSource(), AL_VELOCITY), Vec3(0.0f));
}

/// (Hz) of both channels together over frames [from, to), from their upward zero crossings.
double ToneHz(const std::vector<float>& stereo, std::size_t from, std::size_t to, double rate) {
    // From the first crossing to the last there is one period fewer than there are crossings. At
    // 48000 Hz, 251 crossings between frames 100 and 24100 give 250 * 48000 / 24000 = 500 Hz.
    std::size_t first = 0, last = 0;
    int crossings = 0;
    for (std::size_t frame = from + 1; frame < std::min(to, stereo.size() / 2); ++frame) {
        // Adding the channels keeps the tone measurable while the sound pans from one side to the
        // other.
        const float before = stereo[(frame - 1) * 2] + stereo[(frame - 1) * 2 + 1];
        // Strictly below zero before and at or above it now, so a sample of exactly zero is not
        // counted twice.
        if (before < 0.0f && stereo[frame * 2] + stereo[frame * 2 + 1] >= 0.0f) {
            if (crossings++ == 0) first = frame;
            last = frame;
        }
    }
    // One crossing spans no time, so fewer than two give 0 and avoid a division by zero.
    return crossings > 1 ? (crossings - 1) * rate / double(last - first) : 0.0;
}

// A car passing the camera, as traffic does: higher as it comes, lower as it goes (OpenAL's Doppler at the game's
// level of 0.5), and fainter with distance.
TEST_F(LoopbackAudioTest, APassingCarIsHeardHigherComingThanGoingAndFadesWithDistance) {
    AudioSource& car = Source("car", SineClip(4.0f, 500.0f), 1.0f);
    car.loop = true;
    car.dopplerLevel = 0.5f;
    car.minDistance = 10.0f;
    car.maxDistance = 250.0f;
    const auto rate = static_cast<double>(audio->Device()->SampleRate());
    // Turns seconds into a frame index, counted from the start of the rendered buffer.
    const auto at = [&](double seconds) { return static_cast<std::size_t>(seconds * rate); };
    // 30 m/s along +X, 5 m in front of the listener, passing it halfway.
    for (int frame = 0; frame < 120; ++frame) {
        // Half a metre per frame at 60 frames a second: x is -30 at frame 0, 0 at frame 60 and
        // 29.5 at frame 119.
        car.Object().SetPosition({-30.0f + 0.5f * static_cast<float>(frame), 0.0f, 5.0f});
        StepFrames(1);
    }
    const std::vector<float>& passing = audio->Rendered();
    // The windows cover x from about -24 to -9 and from 9 to 24. The stretch between is left out
    // because there the pitch slides from high to low.
    const double coming = ToneHz(passing, at(0.2), at(0.7), rate), going = ToneHz(passing, at(1.3), at(1.8), rate);
    // 343 / (343 - 15) and 343 / (343 + 15): 4.6 % up, 4.2 % down.
    EXPECT_NEAR(coming / 500.0, 1.046, 0.01);
    EXPECT_NEAR(going / 500.0, 0.958, 0.01);

    // Empties the buffer so that times count from zero again for the distance part.
    audio->ClearRendered();
    // Nearer than the minimum distance of 10 m, so the sound is at full level and the fall-off is
    // measured from 10 m, not from 8.
    car.Object().SetPosition({0.0f, 0.0f, 8.0f});
    StepFrames(30);
    car.Object().SetPosition({0.0f, 0.0f, 80.0f});  // a jump: no Doppler
    StepFrames(30);
    const std::vector<float>& out = audio->Rendered();
    // Each place is held for half a second, and both windows start 0.1 s in, after the change of
    // position has settled. The channels are added so that panning does not matter.
    const double near = Energy(out, 0, at(0.1), at(0.45)) + Energy(out, 1, at(0.1), at(0.45));
    const double far = Energy(out, 0, at(0.6), at(0.95)) + Energy(out, 1, at(0.6), at(0.95));
    // Energy goes with the square of the gain: 10 / 80 = 0.125 becomes about 0.0156, give or take
    // a fifth.
    EXPECT_NEAR(far / near, std::pow(10.0 / 80.0, 2.0), 0.2 * std::pow(10.0 / 80.0, 2.0)) << "inverse distance from 10 m";
}

// The master limiter: sounds that add up past full scale are turned down, not clipped.
TEST_F(LoopbackAudioTest, SoundsThatAddUpPastFullScaleAreLimited) {
    // Without a limiter on the device, the levels below would say nothing about it.
    ASSERT_TRUE(audio->Device()->IsLimited());
    // The same tone begins three times in the same frame, so the peaks line up and add to 2.7,
    // which panning to the middle brings down to about 1.9 per channel.
    for (const char* name : {"first", "second", "third"}) Source(name, SineClip(1.0f, 220.0f, 0.9f)).Play();
    StepSeconds(0.8);
    const std::vector<float>& out = audio->Rendered();
    float peak = 0.0f;
    for (float sample : out) peak = std::max(peak, std::fabs(sample));
    // They add up to 1.9 in each channel. Clipped at full scale they would keep an RMS of 0.93; turned down to
    // it, they are a sine of amplitude 1 again.
    EXPECT_LE(peak, 1.0f);
    // The size counts floats of both channels while Energy takes frames, so a twentieth of it is a
    // tenth of the time and a quarter is half: 0.08 s to 0.4 s. That leaves the limiter time to
    // settle first.
    EXPECT_NEAR(std::sqrt(Energy(out, 0, out.size() / 20, out.size() / 4)), std::sqrt(0.5), 0.03);
    // Guards against passing on silence or on a limiter that turns the sound down too far.
    EXPECT_GT(peak, 0.5f);
}

TEST_F(LoopbackAudioTest, ASoundToTheListenersRightIsLouderOnTheRight) {
    // Turned by 90 degrees so that the listener's rotation matters: if it were ignored, the horn
    // would lie straight ahead or behind and both channels would match.
    listener->Object().SetRotation(engine::RotationFromEulerDegrees({0.0f, 90.0f, 0.0f}));
    StepFrames(1);
    // Asked of the listener's object instead of written out, so the test needs no assumption about
    // which way a positive turn goes.
    const Vec3 right = listener->Object().Right();
    AudioSource& horn = Source("horn", SineClip(0.5f, 300.0f), 1.0f);
    horn.Object().SetPosition(right * 3.0f);
    horn.maxDistance = 100.0f;
    StepSeconds(0.4);
    const auto rate = static_cast<std::size_t>(audio->Device()->SampleRate());
    const double leftEnergy = Energy(audio->Rendered(), 0, rate / 20, rate * 35 / 100);
    const double rightEnergy = Energy(audio->Rendered(), 1, rate / 20, rate * 35 / 100);
    // Shows that the horn was heard at all, since a ratio between two nearly silent channels would
    // prove nothing.
    EXPECT_GT(rightEnergy, 0.001);
    EXPECT_GT(rightEnergy, 3.0 * leftEnergy);
}

TEST_F(LoopbackAudioTest, GainIsSourceTimesMixerGroupAndTheListenerCarriesTheMasterVolume) {
    // The groups are shared by the whole program, so they are cleared before and after to keep
    // this one from meeting those of other tests.
    engine::AudioMixerGroups::Clear();
    auto music = engine::AudioMixerGroups::Register("Music", 0.5f);
    AudioSource& track = Source("track", SineClip(2.0f));
    track.volume = 0.8f;
    track.outputMixerGroup = music;
    AudioListener::SetVolume(0.25f);
    StepFrames(1);
    // 0.8 * 0.5 = 0.4. The master volume of 0.25 must not be in here, as the listener applies it
    // and it would count twice.
    EXPECT_FLOAT_EQ(AlGain(track.AlSource()), 0.4f);
    ALfloat listenerGain = -1.0f;
    alGetListenerf(AL_GAIN, &listenerGain);
    EXPECT_FLOAT_EQ(listenerGain, 0.25f);

    music->SetVolume(0.1f);
    StepFrames(1);
    // The group's new volume reaches a sound that is already playing: 0.8 * 0.1 = 0.08.
    EXPECT_FLOAT_EQ(AlGain(track.AlSource()), 0.08f);
    track.mute = true;
    StepFrames(1);
    EXPECT_FLOAT_EQ(AlGain(track.AlSource()), 0.0f);
    // Muting changes the gain alone. The sound keeps its place and goes on in time.
    EXPECT_TRUE(track.IsPlaying());
    engine::AudioMixerGroups::Clear();
}

TEST_F(LoopbackAudioTest, ListenerPausePausesTheOpenAlSourceButNotOneThatIgnoresIt) {
    AudioSource& effect = Source("effect", SineClip(2.0f));
    AudioSource& music = Source("music", SineClip(2.0f));
    music.ignoreListenerPause = true;
    // Both sounds have to be playing first, or the paused state below could not be told from one
    // that never started.
    StepFrames(2);
    AudioListener::SetPaused(true);
    // The pause is set on the listener class and carried over to the sources as a frame is
    // stepped.
    StepFrames(1);
    EXPECT_EQ(AlState(effect.AlSource()), AL_PAUSED);
    EXPECT_EQ(AlState(music.AlSource()), AL_PLAYING);
    AudioListener::SetPaused(false);
    StepFrames(1);
    EXPECT_EQ(AlState(effect.AlSource()), AL_PLAYING);
}

TEST_F(LoopbackAudioTest, FiltersOnTheObjectReachTheOpenAlSource) {
    if (!audio->Device()->HasEfx()) GTEST_SKIP() << "this OpenAL has no EFX";
    AudioSource& car = Source("car", SineClip(2.0f));
    auto& lowPass = car.Object().AddComponent<engine::AudioLowPassFilter>();
    lowPass.cutoffFrequency = 1000.0f;
    StepFrames(1);
    // Pairs the source with its filter so that the device can be asked about both. The clip is far
    // longer than the frames stepped here, so the car keeps this voice throughout.
    const engine::AudioDevice::Voice voice{car.AlSource(), car.AlFilter()};
    ASSERT_NE(voice.filter, 0u);
    EXPECT_EQ(audio->Device()->FilterType(voice), AL_FILTER_LOWPASS);
    // The expected value comes from the filter's own conversion, so this checks that it reaches
    // OpenAL, not the shape of the curve.
    EXPECT_FLOAT_EQ(audio->Device()->FilterValue(voice, AL_LOWPASS_GAINHF), engine::AudioLowPassFilter::GainHFFor(1000.0f));

    // A source has one direct filter slot, so a low pass and a high pass together have to be
    // merged into one band pass.
    auto& highPass = car.Object().AddComponent<engine::AudioHighPassFilter>();
    highPass.cutoffFrequency = 500.0f;
    StepFrames(2);
    EXPECT_EQ(audio->Device()->FilterType(voice), AL_FILTER_BANDPASS);
    EXPECT_FLOAT_EQ(audio->Device()->FilterValue(voice, AL_BANDPASS_GAINHF), engine::AudioLowPassFilter::GainHFFor(1000.0f));
    EXPECT_FLOAT_EQ(audio->Device()->FilterValue(voice, AL_BANDPASS_GAINLF), engine::AudioHighPassFilter::GainLFFor(500.0f));

    // Switching off one half of the pair must fall back to the plain filter of the other, and
    // switching off both must leave none.
    lowPass.SetEnabled(false);
    StepFrames(1);
    EXPECT_EQ(audio->Device()->FilterType(voice), AL_FILTER_HIGHPASS);
    highPass.SetEnabled(false);
    StepFrames(1);
    EXPECT_EQ(audio->Device()->FilterType(voice), AL_FILTER_NULL);
}

TEST_F(LoopbackAudioTest, ALowPassAtALowCutoffTakesTheHighsOutOfWhiteNoise) {
    if (!audio->Device()->HasEfx()) GTEST_SKIP() << "this OpenAL has no EFX";
    const auto rate = static_cast<std::size_t>(audio->Device()->SampleRate());
    // Both sources share this clip, so any difference between the two recordings comes from the
    // filter.
    const auto noise = NoiseClip(0.5f);

    AudioSource& plain = Source("plain", noise);
    // Steps past the end of the 0.5 s clip so that the plain sound is not mixed into the muffled
    // one's recording.
    StepSeconds(0.6);
    ASSERT_FALSE(plain.IsPlaying());
    const double plainLevel = Energy(audio->Rendered(), 0, rate / 20, rate * 45 / 100);
    const double plainHighs = DifferenceEnergy(audio->Rendered(), rate / 20, rate * 45 / 100);

    // Restarts the buffer at zero, which lets the same window, 0.05 s to 0.45 s, serve both
    // recordings.
    audio->ClearRendered();
    AudioSource& muffled = Source("muffled", noise);
    muffled.Object().AddComponent<engine::AudioLowPassFilter>().cutoffFrequency = 500.0f;
    StepSeconds(0.6);
    const double muffledLevel = Energy(audio->Rendered(), 0, rate / 20, rate * 45 / 100);
    const double muffledHighs = DifferenceEnergy(audio->Rendered(), rate / 20, rate * 45 / 100);

    // The ratios below divide by these levels, so near silence is ruled out first.
    ASSERT_GT(plainLevel, 1e-3);
    ASSERT_GT(muffledLevel, 1e-5) << "the lows still come through";
    EXPECT_GT(plainHighs / plainLevel, 1.5) << "white noise: the difference doubles its energy";
    // The ratio does not change with loudness, so this shows that the sound's make-up changed. The
    // next check adds that the highs dropped in absolute terms too.
    EXPECT_LT(muffledHighs / muffledLevel, 0.25 * plainHighs / plainLevel);
    EXPECT_LT(muffledHighs, 0.1 * plainHighs);
}

TEST_F(LoopbackAudioTest, SoundsBeyondTheVoiceLimitKeepTheirTimingAndGetAVoiceWhenOneIsFree) {
    // Replaces the system opened by the set-up with one that has two voices for four sounds.
    ASSERT_NO_FATAL_FAILURE(Open({.output = engine::AudioOutput::Loopback, .maxVoices = 2}));
    const auto clip = SineClip(0.5f);
    AudioSource* sources[4];
    for (AudioSource*& source : sources) source = &Source("crowd", clip);
    StepFrames(1);
    int voiced = 0;
    for (AudioSource* source : sources) voiced += source->AlSource() != 0;
    EXPECT_EQ(voiced, 2);
    EXPECT_EQ(audio->Device()->VoicesInUse(), 2);
    // Counts exact matches of the warning, because a check that it was logged would not notice
    // repeats.
    int warnings = 0;
    for (const std::string& line : engine::Log::Messages(engine::LogLevel::Warning))
        if (line == "More than 2 sounds at once: the rest play silently") ++warnings;
    EXPECT_EQ(warnings, 1) << "said once, not once per sound or per frame";

    // Picks one sound of each kind from what the device handed out. This needs one of the last two
    // to be silent and one of the first two to have a voice.
    AudioSource* silent = sources[2]->AlSource() == 0 ? sources[2] : sources[3];
    AudioSource* voicedOne = sources[0]->AlSource() != 0 ? sources[0] : sources[1];
    // Lets the silent sound run to about 0.18 s, far enough from the start for the 0.02 s
    // tolerance below to tell joining in time from beginning anew.
    StepFrames(10);
    EXPECT_TRUE(silent->IsPlaying());
    voicedOne->Stop();
    StepFrames(1);
    ASSERT_NE(silent->AlSource(), 0u) << "a freed voice goes to a sound that plays silently";
    ALfloat offset = 0.0f;
    alGetSourcef(silent->AlSource(), AL_SEC_OFFSET, &offset);
    EXPECT_NEAR(offset, silent->PlaybackTime(), 0.02f) << "it joins at its own time, not from the start";

    // With the 12 frames already stepped this makes about 0.7 s, past the end of the 0.5 s clip
    // for voiced and silent sounds alike.
    StepSeconds(0.5);
    for (AudioSource* source : sources) EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(audio->Device()->VoicesInUse(), 0);
}

TEST_F(LoopbackAudioTest, DisablingOrDestroyingASourceGivesItsVoiceBack) {
    const auto clip = SineClip(5.0f);
    AudioSource& disabled = Source("disabled", clip);
    AudioSource& destroyed = Source("destroyed", clip);
    StepFrames(1);
    EXPECT_EQ(audio->Device()->VoicesInUse(), 2);
    disabled.SetEnabled(false);
    // No frame is stepped in between: disabling must free the voice at once, and so must the
    // destruction below.
    EXPECT_EQ(disabled.AlSource(), 0u);
    EXPECT_EQ(audio->Device()->VoicesInUse(), 1);
    engine::DestroyNow(destroyed.Object());
    // From here the destroyed source's reference may not be used, so the device's count is asked
    // instead.
    EXPECT_EQ(audio->Device()->VoicesInUse(), 0);
}

TEST(DefaultDeviceTest, TheDefaultOutputPlaysThroughTheBackendTheEnvironmentChose) {
    // Setting the variable also succeeds when the caller had already set it, so this holds for
    // either choice and means that the variable can be read for the line printed below.
    ASSERT_TRUE(kNullBackend);
    testing_support::LogCapture capture;
    // Built by hand in place of the fixture. Declared before the audio system, it is destroyed
    // after it.
    engine::Runtime runtime;
    engine::AudioSystem audio(runtime, {.output = engine::AudioOutput::Default});
    if (!audio.Device()) GTEST_SKIP() << "no default device: " << engine::Log::Messages().back();
    ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
    std::cout << "OpenAL default device: " << alcGetString(device, ALC_DEVICE_SPECIFIER)
              << " (ALSOFT_DRIVERS=" << std::getenv("ALSOFT_DRIVERS") << ")\n";

    auto& source = runtime.ActiveScene().CreateObject("beep").AddComponent<AudioSource>();
    source.clip = SineClip(0.25f);
    runtime.Step(1.0f / 60.0f);
    ASSERT_NE(source.AlSource(), 0u);
    EXPECT_EQ(AlState(source.AlSource()), AL_PLAYING);
    // Twenty more frames make 0.35 s of runtime for a clip of 0.25 s, though the loop itself may
    // take far less real time.
    for (int frame = 0; frame < 20; ++frame) runtime.Step(1.0f / 60.0f);
    EXPECT_FALSE(source.IsPlaying()) << "timing follows the frames, not the device's clock";
    EXPECT_EQ(audio.Device()->VoicesInUse(), 0);
}

}  // namespace
