/*
 * Checks the helper that builds sound emitters under a parent object, using one car that stands
 * off the origin and is turned about the up axis. Each test asks for a source through
 * NewAudioSource and then reads a different side of the result: its settings, its place in the
 * hierarchy, its lifetime over stepped frames, or the filters attached to it. Expectations placed
 * before StepFrames must hold as soon as the call returns, while those after it depend on time
 * passing.
 */
#include "game/shared/CreateAudioSource.h"

#include <gtest/gtest.h>

#include "engine/audio/AudioHighPassFilter.h"
#include "engine/audio/AudioLowPassFilter.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using game::CreateAudioSource;

// The length follows from the sample count: 0.5 s at a rate of 8000 gives 4000 zero samples.
std::shared_ptr<const engine::AudioClip> SilentClip(float seconds) {
    constexpr int kRate = 8000;
    return std::make_shared<engine::AudioClip>("test/silence", 1, kRate,
                                               std::vector<float>(static_cast<std::size_t>(seconds * kRate), 0.0f));
}

class CreateAudioSourceTest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        car = &Create("Car");
        // A pose away from the default makes an emitter left at the origin, or left unturned, fail
        // the pose comparison.
        car->SetPosition({3.0f, 1.0f, -2.0f});
        car->SetRotation(glm::angleAxis(1.0f, engine::kUp));
    }
    engine::SceneObject* car = nullptr;
};

TEST_F(CreateAudioSourceTest, SpatialBlendFollowsTheDistances) {
    // The blend is 0 only when both distances are 0. The row with 1 and 0 shows that the minimum
    // alone is enough to give 1.
    struct Case {
        float minDistance, maxDistance, blend;
    } cases[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, {0.0f, 20.0f, 1.0f}, {2.0f, 50.0f, 1.0f}};
    for (const Case& c : cases) {
        auto& source = CreateAudioSource::NewAudioSource(*car, "Sound", c.minDistance, c.maxDistance, 0.7f, SilentClip(1.0f),
                                                         true, false, false);
        EXPECT_EQ(source.spatialBlend, c.blend) << c.minDistance << ", " << c.maxDistance;
        EXPECT_EQ(source.minDistance, c.minDistance);
        EXPECT_EQ(source.maxDistance, c.maxDistance);
        EXPECT_FLOAT_EQ(source.volume, 0.7f);
        EXPECT_FLOAT_EQ(source.dopplerLevel, 0.5f);
        EXPECT_TRUE(source.loop);
        EXPECT_FALSE(source.playOnCreate);
        EXPECT_FALSE(source.IsPlaying());
    }
}

TEST_F(CreateAudioSourceTest, EmittersOfOneParentShareOneContainerAtTheParentsPose) {
    auto& first = CreateAudioSource::NewAudioSource(*car, "Crashed SFX", 0.0f, 0.0f, 1.0f, SilentClip(1.0f), false, true, false);
    // A null clip must still yield an emitter, and this second call must reuse the container that
    // the first one made.
    auto& second = CreateAudioSource::NewAudioSource(*car, "Horn", 0.0f, 0.0f, 1.0f, nullptr, false, false, false);

    ASSERT_EQ(car->ChildCount(), 1u);
    engine::SceneObject& container = car->Child(0);
    EXPECT_EQ(container.Name(), "All Audio Sources");
    EXPECT_EQ(container.ChildCount(), 2u);
    EXPECT_EQ(first.Object().Parent(), &container);
    EXPECT_EQ(second.Object().Parent(), &container);
    EXPECT_EQ(first.Object().Name(), "Crashed SFX");
    EXPECT_LT(glm::distance(first.Object().Position(), car->Position()), 1e-4f);
    // The dot product of two unit quaternions is the cosine of half the angle between them, so
    // 0.9999 allows about 1.6 degrees.
    EXPECT_GT(glm::dot(first.Object().Rotation(), car->Rotation()), 0.9999f);
    EXPECT_TRUE(first.IsPlaying());
    EXPECT_TRUE(first.playOnCreate);
}

TEST_F(CreateAudioSourceTest, EmitterLivesForItsClipOrGoesAtTheEndOfTheFrame) {
    // Handles are kept instead of references because they can still be asked Alive() after the
    // object has gone.
    engine::Handle<engine::SceneObject> timed(
        CreateAudioSource::NewAudioSource(*car, "Slide", 0.0f, 0.0f, 1.0f, SilentClip(0.5f), false, true, true).Object());
    engine::Handle<engine::SceneObject> clipless(
        CreateAudioSource::NewAudioSource(*car, "Nothing", 0.0f, 0.0f, 1.0f, nullptr, false, true, true).Object());
    StepFrames(1);
    EXPECT_FALSE(clipless.Alive());
    EXPECT_TRUE(timed.Alive());
    // With frames of 1/60 s, 1 + 28 frames make 0.483 s, just inside the 0.5 s clip, and two more
    // make 0.517 s, just past it.
    StepFrames(28);
    EXPECT_TRUE(timed.Alive());
    StepFrames(2);
    EXPECT_FALSE(timed.Alive());
}

TEST_F(CreateAudioSourceTest, FiltersGoOnTheEmitterAndAMissingOneIsIgnored) {
    auto& source = CreateAudioSource::NewAudioSource(*car, "Radio", 0.0f, 0.0f, 1.0f, nullptr, true, false, false);
    CreateAudioSource::NewHighPassFilter(&source, 1200.0f, 3);
    CreateAudioSource::NewLowPassFilter(&source, 800.0f);
    const auto* highPass = source.Object().FindComponent<engine::AudioHighPassFilter>();
    const auto* lowPass = source.Object().FindComponent<engine::AudioLowPassFilter>();
    ASSERT_NE(highPass, nullptr);
    ASSERT_NE(lowPass, nullptr);
    EXPECT_EQ(highPass->cutoffFrequency, 1200.0f);
    EXPECT_EQ(highPass->resonanceQ, 3.0f);
    EXPECT_EQ(lowPass->cutoffFrequency, 800.0f);

    // A null source has to be accepted quietly; the test passes here by returning from both calls.
    CreateAudioSource::NewHighPassFilter(nullptr, 1000.0f, 1);
    CreateAudioSource::NewLowPassFilter(nullptr, 1000.0f);
}

}  // namespace
