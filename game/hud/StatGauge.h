#pragma once
// A stat of the car on show as a bar filled from the left and the figure beside it ("212 km/h", "64"): a gauge
// to read, not a control to drag.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Image;
class TextLabel;
}  // namespace engine

namespace game {

class StatGauge : public engine::Component {
public:
    engine::Handle<engine::Image> fill;        ///< a horizontal fill over the bar's track
    engine::Handle<engine::TextLabel> figure;  ///< the number beside the bar

    /// Fills the bar to `fraction` (clamped to 0..1) and writes `text` beside it.
    void Show(float fraction, std::string text);
    /// The share of the bar filled, 0..1.
    float Fraction() const { return shown; }
    const std::string& Figure() const { return text; }

private:
    float shown = 0.0f;
    std::string text;
};

}  // namespace game
