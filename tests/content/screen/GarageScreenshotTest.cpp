// The garage as a player sees it, rendered for real under Xvfb with Mesa: the showroom car in the middle of the
// screen with the car panel over it, checked region by region (the car's paint, the stat bars, the coins).

#include <gtest/gtest.h>

#include "content/SceneCatalog.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneLoading.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/ui/UiSystem.h"
#include "game/menu/MainMenuManager.h"
#include "tests/support/FrameShare.h"
#include "tests/support/GlDriverPin.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/XvfbDisplay.h"

namespace {

using testing_support::Pixels;

// The first car's yellow paint, lit or in shade; the studio around it is grey.
bool PaintLike(int r, int g, int b) { return r > 90 && g > 80 && b < r * 0.6 && b < g * 0.6; }
// The stat bars' orange fill.
bool BarLike(int r, int g, int b) { return r > 200 && g > 90 && g < 190 && b < 80; }
// The coin display's gold.
bool GoldLike(int r, int g, int b) { return r > 200 && g > 160 && b < 110; }

TEST(GarageScreenshotTest, TheGarageShowsTheCarItsStatBarsAndTheCoins) {
    if (!testing_support::XvfbDisplay::Ensure()) GTEST_SKIP() << "no display and no Xvfb";
    render_test::PinGlDriver();
    testing_support::LogCapture log;
    engine::SceneRegistry::Clear();
    content::RegisterScenes();

    engine::Window window;
    ASSERT_TRUE(window.Open(engine::WindowOptions{.width = 1280, .height = 720, .hidden = true, .vsync = false}));
    Pixels frame;
    {
        engine::Runtime runtime(engine::RuntimeOptions{.headless = false});
        testing_support::MemoryPrefs prefs;
        engine::PreferenceStore::SetInt("Currency", 4321);
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        engine::PhysicsWorld physics(runtime);
        engine::InputSystem input(runtime);
        input.AttachWindow(window.Native(), window.OnSdlEvent);
        engine::RenderSystem renderer(runtime, window);
        ASSERT_TRUE(renderer.Ready());
        renderer.SetPresent(false);
        engine::UiSystem ui(runtime);
        ASSERT_TRUE(ui.AttachWindow(window, renderer));

        runtime.LoadScene(1);
        for (int i = 0; i < 120; ++i) {  // the car settles on the turntable
            window.PumpEvents();
            runtime.Step(1.0f / 60.0f);
            if (i == 10) {
                game::MainMenuManager* garage = game::MainMenuManager::Instance();
                ASSERT_NE(garage, nullptr);
                garage->OpenMenu(garage->carSelectMenu.Get());
            }
        }
        ASSERT_TRUE(window.ReadPixels(frame.rgba, frame.width, frame.height));
        window.SavePng(::testing::TempDir() + "garage.png");  // to look at when a check fails
        ui.DetachWindow();
    }
    window.Close();
    engine::SceneRegistry::Clear();

    ASSERT_EQ(frame.width, 1280);
    EXPECT_GT(frame.Share(0.38f, 0.3f, 0.62f, 0.6f, PaintLike), 0.2) << "the car on show in the middle";
    EXPECT_GT(frame.Share(0.1f, 0.4f, 0.26f, 0.62f, BarLike), 0.02) << "the stat bars on the left";
    EXPECT_GT(frame.Share(0.8f, 0.0f, 1.0f, 0.12f, GoldLike), 0.05) << "the coin display at the top right";
}

}  // namespace
