// The game's music player as the first scene places it: the synthesised playlist in order, kept for the
// whole run however often the first scene is loaded again.

#include "content/options/GameMusic.h"

#include <gtest/gtest.h>

#include "content/LoadingSceneRecipe.h"
#include "content/sound/GameSounds.h"
#include "engine/audio/AudioClips.h"
#include "engine/core/SceneLoading.h"
#include "game/options/MusicPlayer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"

namespace {

class GameMusicTest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        engine::AudioClips::Clear();
        content::RegisterGameSounds();
        engine::SceneRegistry::Clear();
        engine::SceneRegistry::Register(0, "Loading", [] { return std::make_unique<content::LoadingSceneRecipe>(); });
        // Whatever the loading scene goes on to, an empty scene stands in for it.
        struct Empty : engine::SceneRecipe {
            void Build(engine::Scene&) override {}
        };
        engine::SceneRegistry::Register(1, "Next", [] { return std::make_unique<Empty>(); });
    }
    void TearDown() override {
        engine::SceneRegistry::Clear();
        engine::AudioClips::Clear();
    }
    int Players() {
        int count = 0;
        for (engine::Scene* scene : {&runtime.ActiveScene(), &runtime.PersistentScene()})
            for (engine::SceneObject* object : scene->Objects())
                if (object->FindComponent<game::MusicPlayer>()) ++count;
        return count;
    }

    testing_support::LogCapture log;
    testing_support::MemoryPrefs prefs;
};

TEST_F(GameMusicTest, TheFirstScenePlacesOnePlayerWithThePlaylistThatOutlivesItsLoadsAgain) {
    ASSERT_TRUE(runtime.LoadScene(0));
    StepFrames(2);
    game::MusicPlayer* player = game::MusicPlayer::Instance();
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->clips.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(player->clips[i], engine::AudioClips::Get("music/" + std::to_string(i + 1))) << i;
    EXPECT_LT(player->maxVolume, 1.0f) << "under the engine and the tyres";

    ASSERT_TRUE(runtime.LoadScene(0));  // the loading scene again, as after a quit to the menu
    StepFrames(2);
    EXPECT_EQ(game::MusicPlayer::Instance(), player);
    EXPECT_EQ(Players(), 1);
}

}  // namespace
