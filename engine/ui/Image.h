#pragma once
// A filled shape in the widget's rectangle: a plain or rounded panel, or a gauge filled 0..1 radially or from
// the left edge (a bar).

#include "engine/core/Color.h"
#include "engine/core/Component.h"

namespace engine {

enum class ImageShape { Rectangle, RoundedRectangle, Circle, Star };
enum class FillMethod { None, Radial360, Horizontal };

class Image : public Component {
public:
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    ImageShape shape = ImageShape::Rectangle;
    FillMethod fillMethod = FillMethod::None;
    /// Share of the shape drawn, 0..1: clockwise from the top (Radial360), or from the left edge (Horizontal).
    float fillAmount = 1.0f;
    /// Takes the pointer: a press over it goes to it (or the nearest ancestor that listens) rather than below.
    bool raycastTarget = true;
    float cornerRadius = 16.0f;  ///< (canvas units) for RoundedRectangle, at most half the shorter side

    void SetFillAmount(float amount);
};

}  // namespace engine
