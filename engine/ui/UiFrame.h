#pragma once
// One frame's view of the screen overlays: every active, enabled canvas of the loaded scenes laid out for
// the screen, its widgets in drawing order (canvases by sortOrder, then the hierarchy depth-first, parents
// before children). The renderer draws it front to back and pointer routing hit-tests it back to front.
// Holds plain pointers: build it, use it within the frame, drop it.

#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Widget.h"

namespace engine {

class Canvas;
class Runtime;
class SceneObject;

struct UiElement {
    SceneObject* object = nullptr;
    const Canvas* canvas = nullptr;  ///< the root canvas it is drawn on
    UiRect rect;                     ///< canvas units, +Y up
    float scale = 1.0f;              ///< screen pixels per canvas unit
    bool takesPointer = false;       ///< a raycast image or label, a control or a pointer listener

    /// Pixels, bottom left origin.
    UiRect PixelRect() const { return UiRect{rect.min * scale, rect.max * scale}; }
    /// Canvas units of a pixel position.
    Vec2 ToCanvas(Vec2 pixels) const { return pixels / scale; }
};

class UiFrame {
public:
    static UiFrame Build(Runtime& runtime, Vec2 screenPixels);

    const std::vector<UiElement>& Elements() const { return elements; }
    Vec2 ScreenSize() const { return screen; }
    /// The topmost element that takes the pointer and contains the position (pixels), or nullptr.
    const UiElement* HitTest(Vec2 pixels) const;
    const UiElement* Find(const SceneObject* object) const;

private:
    void AddTree(SceneObject& object, const Canvas& canvas, float scale, bool isRoot);

    Vec2 screen{0.0f};
    std::vector<UiElement> elements;
};

}  // namespace engine
