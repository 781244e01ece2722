// The synthesised engines: loops that join themselves, the crossfade between them, and what comes out of
// OpenAL Soft's loopback device at a given engine speed: a timbre that changes with the revs (not only its
// pitch) and cars that sound unlike each other.

#include "content/sound/EngineSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numeric>

#include "engine/audio/AudioClips.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SignalMeasures.h"
#include "engine/core/Resources.h"
#include "kits/vehicle/CarTemplate.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using content::EngineSound;
using engine::SignalMeasures;

// Measures synthesised engine loops at three levels: each loop as raw samples, the choice and
// gains of the layers for a given rpm and load, and the sound OpenAL Soft mixes from them,
// compared as spectra. The first two levels need no device; the fixture for the third opens a
// loopback one and turns a car's template into playing sources. This constant is set during static
// initialisation, so the driver choice is in the environment before a test opens a device.
// Overwrite is 0, so a driver already chosen outside is kept, and setenv still returns 0.
const bool kNullBackend = setenv("ALSOFT_DRIVERS", "null", 0) == 0;

TEST(EngineSoundLoops, EveryLoopJoinsItselfAndOnAndOffTheThrottleLineUp) {
    vehicle::EngineSoundSettings v8{.cylinders = 8, .firingUnevenness = 0.7f};
    for (const float rpm : EngineSound::BandRpms(900.0f, 7000.0f)) {
        for (const bool onLoad : {true, false}) {
            SCOPED_TRACE(testing::Message() << rpm << (onLoad ? " on" : " off"));
            const std::vector<float> loop = EngineSound::Loop(v8, rpm, onLoad);
            ASSERT_EQ(loop.size(), EngineSound::LoopFrames(rpm));
            EXPECT_NEAR(loop.size() / double(EngineSound::kSampleRate), 1.0, 0.15);
            // One cycle is a whole number of samples at the band's rpm.
            const double cycle = EngineSound::kSampleRate * 120.0 / rpm;
            // A four-stroke cycle takes two turns, hence 120 / rpm seconds: 0.1 s at 1200 rpm. The
            // tolerance absorbs the rounding of a float rpm.
            EXPECT_NEAR(cycle, std::round(cycle), 1e-3);
            double steps = 0.0;
            float peak = 0.0f;
            for (std::size_t i = 1; i < loop.size(); ++i) {
                steps += std::pow(loop[i] - loop[i - 1], 2.0);
                peak = std::max(peak, std::fabs(loop[i]));
            }
            // The RMS difference between neighbouring samples gives the yardstick for the seam,
            // since playing the loop again makes last-to-first one more such step.
            const double typicalStep = std::sqrt(steps / double(loop.size() - 1));
            EXPECT_LT(std::fabs(loop.front() - loop.back()), 3.0 * typicalStep) << "a click where the loop joins";
            EXPECT_LE(peak, 0.6f) << "headroom for several cars at once";
            EXPECT_GT(SignalMeasures::Rms(loop, 1, 0, loop.size()), 0.05);
        }
        // Both loops of a band fire at the same moments, so a crossfade between them does not comb.
        const std::vector<float> on = EngineSound::Loop(v8, rpm, true), off = EngineSound::Loop(v8, rpm, false);
        // Dividing this product by both loops' energies, as below, gives a correlation that
        // ignores loudness: 1 for the same shape, 0 for unrelated ones, negative where they would
        // cancel.
        const double together = std::inner_product(on.begin(), on.end(), off.begin(), 0.0);
        EXPECT_GT(together / std::sqrt(std::inner_product(on.begin(), on.end(), on.begin(), 0.0) *
                                       std::inner_product(off.begin(), off.end(), off.begin(), 0.0)),
                  0.3);
    }
}

TEST(EngineSoundLoops, TheBlendCrossfadesTheBandsEitherSideOfTheRevsAndTheLoadAtEqualPower) {
    const std::vector<float> bands = EngineSound::BandRpms(1000.0f, 8000.0f);
    // Stops here on a wrong count, because the cases below index the bands directly.
    ASSERT_EQ(bands.size(), std::size_t(EngineSound::kBands));
    for (std::size_t i = 1; i < bands.size(); ++i)
        EXPECT_NEAR(bands[i] / bands[i - 1], std::pow(8.0, 1.0 / (bands.size() - 1)), 0.02);
    // The geometric mean, because the bands are spaced by equal ratios. With six bands from 1000
    // to 8000 rpm the ratio is about 1.52, so bands 2 and 3 lie near 2297 and 3482 and this is
    // about 2828.
    const double between = std::sqrt(bands[2] * bands[3]);  // halfway in pitch
    const struct {
        const char* what;
        float rpm;
        float load;
        std::vector<std::size_t> bands;  ///< which bands sound
        // Sounding bands times sounding loads: two bands at half throttle give 2 x 2 = 4, while
        // one band at load 0.3 gives 2.
        int layers;
    } cases[] = {
        {"on a band, full throttle", bands[2], 1.0f, {2}, 1},
        {"on a band, closed throttle", bands[2], 0.0f, {2}, 1},
        {"between two bands, half throttle", float(between), 0.5f, {2, 3}, 4},
        {"under idle", 400.0f, 1.0f, {0}, 1},
        {"over the limit", 9500.0f, 0.3f, {5}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<EngineSound::Layer> layers = EngineSound::Blend(bands, c.rpm, c.load);
        EXPECT_EQ(int(layers.size()), c.layers);
        double power = 0.0;
        for (const EngineSound::Layer& layer : layers) {
            // Power goes with the square of the gain, so the squares must add up to 1; four equal
            // layers would each have gain 0.5.
            power += layer.gain * layer.gain;
            EXPECT_NE(std::find(c.bands.begin(), c.bands.end(), layer.band), c.bands.end()) << "band " << layer.band;
            // Pitch brings a band's loop to the wanted revs: 400 rpm on the 1000 rpm band plays at
            // 0.4, and 9500 on the 8000 band at about 1.19.
            EXPECT_NEAR(layer.pitch, std::clamp(c.rpm / bands[layer.band], 0.25f, 4.0f), 1e-4f);
            if (c.load == 1.0f) {
                EXPECT_TRUE(layer.onLoad);
            } else if (c.load == 0.0f) {
                EXPECT_FALSE(layer.onLoad);
            }
        }
        EXPECT_NEAR(power, 1.0, 1e-3) << "the blend is as loud wherever it stands";
    }
    EXPECT_TRUE(EngineSound::Blend({}, 3000.0f, 1.0f).empty());
}

/// A car's engine, played from its registered loops at a steady engine speed, mixed by OpenAL Soft.
class EngineSoundMix : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(kNullBackend);
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        audio = std::make_unique<engine::AudioSystem>(runtime,
                                                      engine::AudioSettings{.output = engine::AudioOutput::Loopback});
        ASSERT_NE(audio->Device(), nullptr);
        Create("Camera").AddComponent<engine::AudioListener>();
    }
    // The clip registry is shared by the whole process, so loops left in it would be visible to
    // later tests.
    void TearDown() override { engine::AudioClips::Clear(); }

    /// The spectrum of a second of the car's engine held at `rpm` on full throttle.
    std::vector<double> Spectrum(const char* car, float rpm) {
        const auto tuning = engine::Resources::Load<vehicle::CarTemplate>(std::string("cars/") + car);
        EXPECT_NE(tuning, nullptr);
        // ASSERT macros cannot be used in a function that returns a value, so a missing car yields
        // an empty spectrum, which the test checks for.
        if (!tuning) return {};
        const content::EngineSoundBank bank = content::EngineSoundFor(
            tuning->name, tuning->engineSound, tuning->powertrain.idleRpm, tuning->powertrain.maxRpm);
        std::vector<engine::AudioSource*> sources;
        for (const EngineSound::Layer& layer : EngineSound::Blend(bank.bandRpms, rpm, 1.0f)) {
            auto& source = Create("layer").AddComponent<engine::AudioSource>();
            source.clip = (layer.onLoad ? bank.onLoad : bank.offLoad)[layer.band];
            (void)source.clip->FloatSamples();  // synthesised before it plays
            source.loop = true;
            source.volume = layer.gain;
            source.pitch = layer.pitch;
            source.Play();
            sources.push_back(&source);
        }
        // Drops what was rendered before, so an earlier call's engine does not enter this
        // spectrum.
        audio->ClearRendered();
        StepSeconds(1.5);
        // The sources loop and would play on into the next call's recording. The samples already
        // rendered stay available.
        for (engine::AudioSource* source : sources) engine::DestroyNow(source->Object());
        const std::vector<float>& out = audio->Rendered();
        const std::vector<float> mono = SignalMeasures::Channel(out, 2, -1);
        // Of the 1.5 s rendered, the first 0.5 s is left out and about a second is analysed.
        const std::size_t skip = mono.size() / 3;  // past the start
        return SignalMeasures::AverageSpectrum(std::span<const float>(mono).subspan(skip), 8192);
    }
    double CentroidOverFiring(const std::vector<double>& spectrum, int cylinders, float rpm) {
        // Each cylinder fires once in two turns: four cylinders at 3000 rpm fire 100 times a
        // second, eight fire 200 times. Dividing by that rate takes the pitch out of the centroid.
        return SignalMeasures::Centroid(spectrum, audio->Device()->SampleRate()) / (rpm / 60.0 * cylinders / 2.0);
    }

    testing_support::LogCapture log;
    // Built on the fixture's runtime; as a member of the derived class it is destroyed before the
    // base's members.
    std::unique_ptr<engine::AudioSystem> audio;
};

TEST_F(EngineSoundMix, TheTimbreChangesWithTheRevsAndCarsOfOtherLayoutsSoundUnlikeEachOther) {
    // Quillon: an inline four; Corvanta: a V8.
    const std::vector<double> fourAt3000 = Spectrum("Quillon", 3000.0f), fourAt6000 = Spectrum("Quillon", 6000.0f);
    const std::vector<double> eightAt3000 = Spectrum("Corvanta", 3000.0f);
    ASSERT_FALSE(fourAt3000.empty());
    const double low = CentroidOverFiring(fourAt3000, 4, 3000.0f), high = CentroidOverFiring(fourAt6000, 4, 6000.0f);
    const double rate = audio->Device()->SampleRate();
    std::printf("inline four: centroid %.0f Hz at 3000 rpm (%.2f x firing), %.0f Hz at 6000 rpm (%.2f x)\n",
                SignalMeasures::Centroid(fourAt3000, rate), low, SignalMeasures::Centroid(fourAt6000, rate), high);
    // Merely speeding a loop up doubles both centroid and firing rate from 3000 to 6000 rpm,
    // leaving this ratio unchanged.
    EXPECT_GT(std::abs(high - low) / low, 0.2) << "the same sound sped up: its shape moved with its pitch";

    // At the same revs the two layouts fire at different rates and their spectra share little.
    double dot = 0.0, four = 0.0, eight = 0.0;
    for (std::size_t k = 0; k < fourAt3000.size(); ++k) {
        // Bin k lies at k * rate / 8192 Hz, so 8192 must match the window size used in Spectrum.
        // Bins above 5 kHz are left out of the comparison.
        if (k * rate / 8192.0 > 5000.0) break;
        dot += fourAt3000[k] * eightAt3000[k];
        four += fourAt3000[k] * fourAt3000[k];
        eight += eightAt3000[k] * eightAt3000[k];
    }
    // The cosine between the two spectra: overall level cancels out and only the distribution over
    // frequency counts.
    const double likeness = dot / std::sqrt(four * eight);
    std::printf("V8 at 3000 rpm: centroid %.0f Hz; spectra alike %.2f\n", SignalMeasures::Centroid(eightAt3000, rate),
                likeness);
    EXPECT_LT(likeness, 0.8) << "1 is the same sound";
}

}  // namespace
