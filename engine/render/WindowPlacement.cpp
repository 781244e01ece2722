#include "engine/render/WindowPlacement.h"

#include <algorithm>

namespace engine {
namespace {
/// Share of the usable area a fitted window takes at most, leaving room for its borders and title bar.
constexpr double kFittedShare = 0.9;
/// A saved window smaller than this is no size the player chose (a crash mid-resize, a damaged save).
constexpr int kSmallestSaved = 320;

bool Inside(const WindowRect& inner, const WindowRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}
}  // namespace

WindowPlacement PlaceWindow(const WindowRect& usable, int wantedWidth, int wantedHeight,
                            const std::optional<WindowRect>& saved) {
    if (saved && saved->width >= kSmallestSaved && saved->height >= kSmallestSaved && Inside(*saved, usable))
        return {*saved, false};
    if (usable.width < kSmallestWindowedWidth || usable.height < kSmallestWindowedHeight) return {usable, true};
    const int wantW = std::max(1, wantedWidth), wantH = std::max(1, wantedHeight);
    // Shrunk as a whole, so the picture keeps the shape the game asked for.
    const double scale = std::min({1.0, kFittedShare * usable.width / wantW, kFittedShare * usable.height / wantH});
    const int width = static_cast<int>(wantW * scale), height = static_cast<int>(wantH * scale);
    return {{usable.x + (usable.width - width) / 2, usable.y + (usable.height - height) / 2, width, height}, false};
}

}  // namespace engine
