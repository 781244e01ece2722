#pragma once
// Draws the retained widgets of a UiFrame through Dear ImGui's draw lists: one full-screen ImGui window per
// canvas that lets the pointer through, stacked by sortOrder behind any debug windows. Within a canvas each
// object draws its image, then its control (slider, toggle, input field, a plain button), then its text.
// Needs a current ImGui context inside NewFrame/Render.

#include "engine/core/Math.h"

struct ImDrawList;

namespace engine {

class UiFonts;
class UiFrame;
struct UiElement;

class UiRenderer {
public:
    explicit UiRenderer(const UiFonts& fonts) : fonts(fonts) {}

    /// `pixelsPerPoint` is ImGui's framebuffer scale (2 on a high-DPI screen); `seconds` blinks the caret.
    void Draw(const UiFrame& frame, Vec2 pixelsPerPoint, double seconds);

private:
    void DrawElement(ImDrawList& list, const UiElement& element);

    const UiFonts& fonts;
    Vec2 pixelsPerPoint{1.0f};
    float screenHeight = 0.0f;  // pixels
    double seconds = 0.0;
};

}  // namespace engine
