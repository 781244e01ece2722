// The Harbour Loop drawn from the player camera on a real GL context (a hidden window on Xvfb): the visuals
// built headless-compatible must also look like a track when rendered. Skips without a display.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "content/track/TrackSceneRecipe.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneLoading.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/profile/PreferenceStoreX.h"
#include "game/race/GameplayManager.h"
#include "kits/vehicle/PlayerCamera.h"
#include "kits/vehicle/VehicleController.h"
#include "tests/engine/render/RenderTestScene.h"
#include "tests/support/MemoryPrefs.h"

namespace {

using render_test::Frame;
using render_test::Pixel;

bool SkyColoured(const Pixel& p) { return p.b > 150 && p.b > p.r + 20 && p.b >= p.g; }
bool RoadGrey(const Pixel& p) {
    const int high = std::max({p.r, p.g, p.b}), low = std::min({p.r, p.g, p.b});
    return high - low < 14 && p.Sum() > 3 * 45 && p.Sum() < 3 * 150;
}

/// Share of the pixels in rows [top, bottom) that pass the test.
template <class Test>
float Share(const Frame& frame, int top, int bottom, Test test) {
    int hits = 0, all = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < frame.width; ++x, ++all) hits += test(frame.At(x, y));
    return all ? static_cast<float>(hits) / static_cast<float>(all) : 0.0f;
}

class TrackRenderTest : public render_test::RenderTestScene {
protected:
    void SetUp() override {
        RenderTestScene::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        prefs.emplace();
        physics = std::make_unique<engine::PhysicsWorld>(*runtime);
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        engine::SceneRegistry::Clear();
        engine::SceneRegistry::Register(2, "Harbour Loop",
                                        [] { return std::make_unique<content::TrackSceneRecipe>("tracks/HarbourLoop"); });
    }
    void TearDown() override {
        physics.reset();
        RenderTestScene::TearDown();
        engine::SceneRegistry::Clear();
    }

    std::optional<testing_support::MemoryPrefs> prefs;  // in the runtime made by SetUp
    std::unique_ptr<engine::PhysicsWorld> physics;
};

TEST_F(TrackRenderTest, FromThePlayerCameraTheSkyIsAboveAndTheRoadBelow) {
    game::PreferenceStoreX::SetBool("SkipIntro", true);
    game::PreferenceStoreX::SetBool("Shadows", true);  // off on a fresh save
    ASSERT_TRUE(runtime->LoadScene(2));
    Frame frame;
    // Past the intro flight (the camera keeps the rig for the track's countdown), then behind the car on the grid.
    for (int i = 0; i < 270; ++i) frame = Step();
    game::GameplayManager* race = game::GameplayManager::Instance();
    ASSERT_NE(race, nullptr);
    ASSERT_TRUE(race->currentPlayerCar.Alive());
    ASSERT_NE(vehicle::PlayerCamera::Active(), nullptr);
    ASSERT_EQ(vehicle::PlayerCamera::Active()->Followed(), race->currentPlayerCar.Get()) << "still on the intro rig";
    Save(frame, "track-player-camera");

    const int third = frame.height / 3;
    EXPECT_GT(Share(frame, 0, third, SkyColoured), 0.35f) << "top third " << frame.Around(frame.width / 2, third / 2);
    EXPECT_GT(Share(frame, 2 * third, frame.height, RoadGrey), 0.35f)
        << "bottom third " << frame.Around(frame.width / 4, frame.height - third / 2);
    EXPECT_LT(Share(frame, 2 * third, frame.height, SkyColoured), 0.01f);

    // The car itself is drawn in front of the camera, in its paint rather than the road's grey: its tail, under the
    // rear screen that the body's middle lies behind from up here.
    engine::Camera* camera = engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    const engine::Vec3 onScreen = camera->WorldToScreen(race->currentPlayerCar->Object().Position() - engine::Vec3(0.0f, 0.3f, 0.0f),
                                                        {static_cast<float>(frame.width), static_cast<float>(frame.height)});
    ASSERT_GT(onScreen.z, 0.0f);
    const Pixel body = frame.Around(static_cast<int>(onScreen.x), frame.height - 1 - static_cast<int>(onScreen.y), 1);
    EXPECT_FALSE(RoadGrey(body)) << body;
    EXPECT_FALSE(SkyColoured(body)) << body;
    EXPECT_GT(render->LastFrame().shadowCasters, 0);
}

}  // namespace
