// The garage as a player sees it, rendered for real under Xvfb with Mesa: the showroom car in the middle of the
// screen with the car panel over it, checked region by region (the car's paint, the stat bars, the coins).

#include <gtest/gtest.h>

#include "engine/prefs/PreferenceStore.h"
#include "game/menu/MainMenuManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WindowedGame.h"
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
    testing_support::LogCapture log;
    testing_support::WindowedGame game;
    ASSERT_TRUE(game.Open());
    engine::PreferenceStore::SetInt("Currency", 4321);

    game.Runtime().LoadScene(1);
    for (int i = 0; i < 120; ++i) {  // the car settles on the turntable
        game.Frame();
        if (i == 10) {
            game::MainMenuManager* garage = game::MainMenuManager::Instance();
            ASSERT_NE(garage, nullptr);
            garage->OpenMenu(garage->carSelectMenu.Get());
        }
    }
    Pixels frame;
    ASSERT_TRUE(game.Capture(frame, "garage.png"));

    ASSERT_EQ(frame.width, 1280);
    EXPECT_GT(frame.Share(0.38f, 0.3f, 0.62f, 0.6f, PaintLike), 0.2) << "the car on show in the middle";
    EXPECT_GT(frame.Share(0.1f, 0.4f, 0.26f, 0.62f, BarLike), 0.02) << "the stat bars on the left";
    // Below the strip kept clear for the ad banner.
    EXPECT_GT(frame.Share(0.8f, 0.07f, 1.0f, 0.19f, GoldLike), 0.05) << "the coin display at the top right";
}

}  // namespace
