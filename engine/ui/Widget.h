#pragma once
// Shared value types of the retained widgets: rectangles in canvas units and the colour set of a control.

#include "engine/core/Color.h"
#include "engine/core/Math.h"

namespace engine {

/// An axis-aligned rectangle in canvas units, origin at the bottom left, +Y up.
struct UiRect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
    Vec2 Size() const { return max - min; }
    Vec2 Center() const { return (min + max) * 0.5f; }
    bool Contains(Vec2 point) const { return point.x >= min.x && point.y >= min.y && point.x <= max.x && point.y <= max.y; }
    friend bool operator==(const UiRect&, const UiRect&) = default;
};

/// The colours a control shows in each of its states; the one on screen is the state's colour times the multiplier.
struct ColorSet {
    Color normal{1.0f, 1.0f, 1.0f, 1.0f};
    Color highlighted{0.96f, 0.96f, 0.96f, 1.0f};
    Color pressed{0.78f, 0.78f, 0.78f, 1.0f};
    Color selected{0.96f, 0.96f, 0.96f, 1.0f};
    Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.0f;
    float fadeDuration = 0.1f;  ///< (s) cross-fade between state colours
    friend bool operator==(const ColorSet&, const ColorSet&) = default;
};

}  // namespace engine
