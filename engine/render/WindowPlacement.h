#pragma once
// Where the game's window opens on a display: where the player left it when that still fits the display,
// else the wanted size shrunk to the display and centred on it, or the whole display when it is too small
// for a window with room around it.

#include <optional>

namespace engine {

/// A window's client area in screen units, the position of its top left corner included.
struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct WindowPlacement {
    WindowRect rect;          ///< the window's, or the display's when fullScreen
    bool fullScreen = false;  ///< covers the display without borders
};

/// The smallest usable display area a bordered window is opened on; below it the game takes the whole screen.
inline constexpr int kSmallestWindowedWidth = 1024;
inline constexpr int kSmallestWindowedHeight = 600;

/// `usable`: the display's area outside task bars; `wantedWidth` x `wantedHeight`: the size the game asks for
/// on a large display; `saved`: where the player left the window last time, if anywhere.
WindowPlacement PlaceWindow(const WindowRect& usable, int wantedWidth, int wantedHeight,
                            const std::optional<WindowRect>& saved);

}  // namespace engine
