// The race as a player sees it, rendered for real under Xvfb with Mesa: the track scene from the player camera
// with the race screen over it, checked region by region (sky above, road below, the HUD's white text on top).

#include <gtest/gtest.h>

#include <cstdlib>

#include "content/bot/QuickRace.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WindowedGame.h"
#include "tests/support/XvfbDisplay.h"

namespace {

using testing_support::Pixels;

bool SkyLike(int r, int g, int b) { return b > 140 && b > r + 20 && b >= g; }
bool RoadLike(int r, int g, int b) { return std::abs(r - g) < 25 && std::abs(g - b) < 25 && r > 30 && r < 150; }
bool TextLike(int r, int g, int b) { return r > 225 && g > 225 && b > 225; }

TEST(RaceScreenshotTest, TheRaceShowsSkyRoadAndTheRaceScreen) {
    if (!testing_support::XvfbDisplay::Ensure()) GTEST_SKIP() << "no display and no Xvfb";
    testing_support::LogCapture log;
    testing_support::WindowedGame game;
    ASSERT_TRUE(game.Open());

    content::QuickRace race(content::QuickRace::Driver::Autopilot, 2, 2);
    race.Begin(game.Runtime());
    for (int i = 0; i < 8 * 60; ++i) {  // the intro flight, then a few seconds of racing
        game.Frame();
        race.AfterFrame(game.Runtime());
    }
    Pixels frame;
    ASSERT_TRUE(game.Capture(frame, "race.png"));

    ASSERT_EQ(frame.width, 1280);
    EXPECT_GT(frame.Share(0.5f, 0.2f, 0.8f, 0.33f, SkyLike), 0.5) << "sky above the horizon, between the panels";
    EXPECT_GT(frame.Share(0.3f, 0.8f, 0.7f, 1.0f, RoadLike), 0.4) << "road below the car";
    EXPECT_GT(frame.Share(0.3f, 0.0f, 0.7f, 0.2f, TextLike), 0.002) << "the race screen's numbers at the top";
}

}  // namespace
