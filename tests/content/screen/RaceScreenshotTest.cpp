// The race as a player sees it, rendered for real under Xvfb with Mesa: the track scene from the player camera
// with the race screen over it, checked region by region (sky above, road below, the HUD's white text on top).

#include <gtest/gtest.h>

#include "content/SceneCatalog.h"
#include "content/bot/QuickRace.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneLoading.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/FrameShare.h"
#include "tests/support/GlDriverPin.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/XvfbDisplay.h"

namespace {

using testing_support::Pixels;

bool SkyLike(int r, int g, int b) { return b > 140 && b > r + 20 && b >= g; }
bool RoadLike(int r, int g, int b) { return std::abs(r - g) < 25 && std::abs(g - b) < 25 && r > 30 && r < 150; }
bool TextLike(int r, int g, int b) { return r > 225 && g > 225 && b > 225; }

TEST(RaceScreenshotTest, TheRaceShowsSkyRoadAndTheRaceScreen) {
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
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        engine::PhysicsWorld physics(runtime);
        engine::InputSystem input(runtime);
        input.AttachWindow(window.Native(), window.OnSdlEvent);
        engine::RenderSystem renderer(runtime, window);
        ASSERT_TRUE(renderer.Ready());
        renderer.SetPresent(false);
        engine::UiSystem ui(runtime);
        ASSERT_TRUE(ui.AttachWindow(window, renderer));

        content::QuickRace race(content::QuickRace::Driver::Autopilot, 2, 2);
        race.Begin(runtime);
        for (int i = 0; i < 8 * 60; ++i) {  // the intro flight, then a few seconds of racing
            window.PumpEvents();
            runtime.Step(1.0f / 60.0f);
            race.AfterFrame(runtime);
        }
        ASSERT_TRUE(window.ReadPixels(frame.rgba, frame.width, frame.height));
        window.SavePng(::testing::TempDir() + "race.png");  // to look at when a check fails
        ui.DetachWindow();
    }
    window.Close();
    engine::SceneRegistry::Clear();

    ASSERT_EQ(frame.width, 1280);
    EXPECT_GT(frame.Share(0.5f, 0.2f, 0.8f, 0.33f, SkyLike), 0.5) << "sky above the horizon, between the panels";
    EXPECT_GT(frame.Share(0.3f, 0.8f, 0.7f, 1.0f, RoadLike), 0.4) << "road below the car";
    EXPECT_GT(frame.Share(0.3f, 0.0f, 0.7f, 0.2f, TextLike), 0.002) << "the race screen's numbers at the top";
}

}  // namespace
