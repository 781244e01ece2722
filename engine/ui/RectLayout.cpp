/*
 * Computes a widget's rectangle from its anchors, pivot, offset and size. CanvasRect gets the
 * parent's rectangle, recursing through parents that have layouts, and RectIn places the widget
 * inside it; PixelRect scales the result. Nothing is cached, so changed fields count from the next
 * call.
 */
#include "engine/ui/RectLayout.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

// With a parent spanning 0 to 200, anchors 0 and 1, sizeDelta -20, pivot 0.5 and no offset, the
// size is 180, the pivot sits at 100 and the result spans 10 to 190.
UiRect RectLayout::RectIn(const UiRect& parent) const {
    const Vec2 parentSize = parent.Size();
    const Vec2 anchorLow = parent.min + parentSize * anchorMin;
    const Vec2 anchorHigh = parent.min + parentSize * anchorMax;
    const Vec2 size = (anchorHigh - anchorLow) + sizeDelta;
    const Vec2 anchorPoint = anchorLow + (anchorHigh - anchorLow) * pivot;
    const Vec2 pivotPosition = anchorPoint + anchoredPosition;
    const Vec2 min = pivotPosition - size * pivot;
    return UiRect{min, min + size};
}

UiRect RectLayout::CanvasRect(Vec2 screenPixels) const {
    const SceneObject* parent = Object().Parent();
    UiRect parentRect{{0.0f, 0.0f}, screenPixels};
    if (parent) {
        if (const auto* layout = parent->FindComponent<RectLayout>()) {
            parentRect = layout->CanvasRect(screenPixels);
        } else if (const Canvas* canvas = parent->FindComponentInAncestors<Canvas>()) {
            // A parent without a layout passes on the whole canvas rectangle, even if an object
            // higher up has a layout.
            parentRect = canvas->RectFor(screenPixels);
        }
    } else if (const auto* canvas = Object().FindComponent<Canvas>()) {
        return canvas->RectFor(screenPixels);
    }
    return RectIn(parentRect);
}

UiRect RectLayout::PixelRect(Vec2 screenPixels) const {
    const Canvas* canvas = Object().FindComponentInAncestors<Canvas>();
    const float scale = canvas ? canvas->ScaleFor(screenPixels) : 1.0f;
    const UiRect units = CanvasRect(screenPixels);
    return UiRect{units.min * scale, units.max * scale};
}

void RectLayout::Place(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivotPoint) {
    anchorMin = anchorMax = anchor;
    anchoredPosition = position;
    sizeDelta = size;
    pivot = pivotPoint;
}

}  // namespace engine
