#pragma once
// A HUD readout's number, written to its label as NumberText writes it (whole or plain), but formatted only when
// the text shown would change: a readout refreshed every frame costs next to nothing while its value holds.

#include <limits>
#include <string>

namespace engine {
class TextLabel;
}

namespace game {

class NumberReadout {
public:
    enum class Form {
        Whole,  ///< NumberText::Whole: points, coins, speed
        Plain,  ///< NumberText::Plain: a limit, a target
    };
    explicit NumberReadout(Form form = Form::Whole) : form(form) {}

    /// Leaves `label` showing the number in the readout's form; nothing without a label.
    void Write(engine::TextLabel* label, float number);

private:
    Form form;
    double formatted = std::numeric_limits<double>::quiet_NaN();  // what `text` was made from (rounded if whole)
    std::string text;
};

}  // namespace game
