#include "game/hud/NumberReadout.h"

#include <cmath>

#include "engine/ui/TextLabel.h"
#include "game/hud/NumberText.h"

namespace game {

void NumberReadout::Write(engine::TextLabel* label, float number) {
    if (!label) return;
    // A whole number's text is made from the number rounded, so numbers that round alike read the same: a speed
    // changing a little every frame is formatted again only when its whole number changes. A zero of either sign
    // reads 0 in both forms; NaN is never equal, so it is always formatted.
    const double key = form == Form::Whole ? std::round(static_cast<double>(number)) : static_cast<double>(number);
    if (!(key == formatted)) {
        text = form == Form::Whole ? NumberText::Whole(number) : NumberText::Plain(number);
        formatted = key;
    }
    if (label->text != text) label->text = text;  // something else may have written the label meanwhile
}

}  // namespace game
