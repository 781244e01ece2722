#pragma once
// Where a widget sits inside its parent's rectangle: anchors (fractions of the parent), a pivot (fraction of
// itself), an anchored position (offset of the pivot from the anchor point) and a size, in canvas units.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Widget.h"

namespace engine {

class RectLayout : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.0f, 0.0f};
    /// Size beyond the anchors' span: with anchorMin == anchorMax this is the widget's size.
    Vec2 sizeDelta{100.0f, 30.0f};

    /// The rectangle inside a given parent rectangle.
    UiRect RectIn(const UiRect& parent) const;
    /// The rectangle in canvas units, walking up through the parents' layouts to the canvas.
    UiRect CanvasRect(Vec2 screenPixels) const;
    /// The same rectangle in screen pixels, origin at the bottom left, as the pointer's position is given.
    UiRect PixelRect(Vec2 screenPixels) const;

    /// Places the widget by its anchor and size in one call, as scene builders do.
    void Place(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivotPoint = {0.5f, 0.5f});
};

}  // namespace engine
