#include "engine/render/WindowPlacement.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using engine::PlaceWindow;
using engine::WindowRect;

auto Tie(const WindowRect& r) { return std::tuple(r.x, r.y, r.width, r.height); }

TEST(WindowPlacementTest, TheWindowFitsTheDisplayOrTakesItWholeAndKeepsWhereThePlayerLeftIt) {
    struct Case {
        const char* what;
        WindowRect usable;
        std::optional<WindowRect> saved;
        WindowRect expected;
        bool fullScreen;
    };
    const Case cases[] = {
        // A large display: the size asked for, centred.
        {"1920 x 1080", {0, 0, 1920, 1080}, std::nullopt, {320, 180, 1280, 720}, false},
        // Smaller than the wanted size: shrunk as a whole to 90 % of the width, centred.
        {"1024 x 768", {0, 0, 1024, 768}, std::nullopt, {51, 125, 921, 518}, false},
        // Too small for a window with room around it: the whole display.
        {"800 x 360", {0, 0, 800, 360}, std::nullopt, {0, 0, 800, 360}, true},
        // The player's own size and place, when it still fits.
        {"saved", {0, 0, 1920, 1080}, WindowRect{100, 50, 1600, 900}, {100, 50, 1600, 900}, false},
        // Saved on a larger display than today's: fitted instead.
        {"saved off the display", {0, 0, 1024, 768}, WindowRect{100, 50, 1600, 900}, {51, 125, 921, 518}, false},
        // A sliver is no size the player chose.
        {"saved too small", {0, 0, 1920, 1080}, WindowRect{10, 10, 40, 30}, {320, 180, 1280, 720}, false},
        // A task bar at the top moves the usable area down.
        {"offset display", {0, 40, 1920, 1040}, std::nullopt, {320, 200, 1280, 720}, false},
    };
    for (const Case& c : cases) {
        const engine::WindowPlacement place = PlaceWindow(c.usable, 1280, 720, c.saved);
        EXPECT_EQ(Tie(place.rect), Tie(c.expected)) << c.what;
        EXPECT_EQ(place.fullScreen, c.fullScreen) << c.what;
    }
}

}  // namespace
