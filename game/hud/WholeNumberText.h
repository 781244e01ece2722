#pragma once
// A HUD readout's number, written to its label as NumberText::Whole writes it, but formatted only when the
// whole number shown changed: a readout refreshed every frame costs next to nothing while its value holds.

#include <limits>
#include <string>

namespace engine {
class TextLabel;
}

namespace game {

class WholeNumberText {
public:
    /// Leaves `label` showing NumberText::Whole(number); nothing without a label.
    void Write(engine::TextLabel* label, float number);

private:
    double formatted = std::numeric_limits<double>::quiet_NaN();  // the rounded number `text` was made from; NaN: none
    std::string text;
};

}  // namespace game
