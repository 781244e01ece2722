/*
 * Checks how the runtime swaps scenes, using two recipes registered under build indices 0 and 1. A
 * load request goes through the registry to a recipe, whose Prepare runs before its Build, and the
 * new scene becomes active when the next frame is stepped. Recorder components write lifecycle
 * events into a shared journal, so the order of teardown and creation can be compared as a list.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/SceneLoading.h"
#include "engine/core/Time.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using ::testing::ElementsAre;
using testing_support::Recorder;

std::vector<std::string>* gJournal = nullptr;  // recipes are made by the registry, so they reach the test here

class NamedScene : public engine::SceneRecipe {
public:
    explicit NamedScene(std::string label) : label(std::move(label)) {}
    void Prepare(engine::LoadProgress& progress) override {
        progress.Report(0.5f);
        prepared = true;
    }
    void Build(engine::Scene& scene) override {
        auto& object = scene.CreateObject(label + " object");
        object.AddComponent<Recorder>(*gJournal, label).recordFrames = false;
        EXPECT_TRUE(prepared);
    }

private:
    std::string label;
    bool prepared = false;
};

class SceneLoadingTest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        gJournal = &journal;
        // The registry is static and outlives a single test, so it is emptied here and again in
        // TearDown to keep entries from carrying over.
        engine::SceneRegistry::Clear();
        engine::SceneRegistry::Register(0, "Loading", [] { return std::make_unique<NamedScene>("loading"); });
        engine::SceneRegistry::Register(1, "Menu", [] { return std::make_unique<NamedScene>("menu"); });
    }
    void TearDown() override { engine::SceneRegistry::Clear(); }
};

TEST_F(SceneLoadingTest, LoadKeepsSurvivorsAndDestroysTheRest) {
    ASSERT_TRUE(runtime.LoadScene(0));
    StepFrames(1);
    ASSERT_EQ(runtime.ActiveScene().BuildIndex(), 0);
    auto& keeper = runtime.ActiveScene().CreateObject("keeper");
    keeper.AddComponent<Recorder>(journal, "keeper").recordFrames = false;
    // The kept object is a child of an ordinary root. The load destroys "music" but detaches the
    // child first, so it ends up as a root of its own; with "keeper" that gives the two persistent
    // roots expected below.
    auto& keptChild = runtime.ActiveScene().CreateObject("music").CreateChild("kept child");
    keptChild.KeepAcrossLoads();
    keeper.KeepAcrossLoads();
    engine::Handle<engine::SceneObject> doomed(runtime.ActiveScene().FindRoot("loading object"));
    // One second passes before the switch so the two clocks can be told apart: time since the load
    // restarts near 0 while total time stays above 0.9.
    StepSeconds(1.0);
    journal.clear();

    ASSERT_TRUE(runtime.LoadScene(1));
    EXPECT_EQ(runtime.ActiveScene().BuildIndex(), 0);  // replaced at the start of the next frame
    StepFrames(1);
    EXPECT_EQ(runtime.ActiveScene().BuildIndex(), 1);
    EXPECT_EQ(runtime.ActiveScene().Name(), "Menu");
    // The old scene is torn down before the new one is built. "keeper" has no entry because
    // surviving neither disables nor destroys it.
    EXPECT_THAT(journal, ElementsAre("loading.disable", "loading.destroy", "menu.create", "menu.enable", "menu.first"));
    EXPECT_FALSE(doomed.Alive());
    EXPECT_EQ(runtime.PersistentScene().RootCount(), 2u);
    EXPECT_EQ(keptChild.Parent(), nullptr);
    EXPECT_TRUE(keeper.ActiveInHierarchy());
    EXPECT_NEAR(engine::Time::SecondsSinceSceneLoad(), 0.0, 1e-9);
    EXPECT_GT(engine::Time::Seconds(), 0.9);
}

TEST_F(SceneLoadingTest, BackgroundLoadReportsProgressThenReplacesTheScene) {
    int loadedIndex = -1;
    auto connection = runtime.OnSceneLoaded.Connect([&](int index) { loadedIndex = index; });
    auto load = runtime.LoadSceneInBackground(1);
    ASSERT_NE(load, nullptr);
    EXPECT_FALSE(load->IsDone());
    EXPECT_LE(load->Progress(), 0.9f);
    StepFrames(1);
    EXPECT_TRUE(load->IsDone());
    EXPECT_EQ(load->Progress(), 1.0f);
    EXPECT_EQ(loadedIndex, 1);
    EXPECT_EQ(runtime.ActiveScene().BuildIndex(), 1);
}

TEST_F(SceneLoadingTest, UnknownBuildIndexIsRefused) {
    EXPECT_FALSE(runtime.LoadScene(7));
    EXPECT_EQ(runtime.LoadSceneInBackground(7), nullptr);
    StepFrames(1);
    EXPECT_EQ(runtime.ActiveScene().BuildIndex(), -1);
}

}  // namespace
