#include "game/hud/WholeNumberText.h"

#include <cmath>

#include "engine/ui/TextLabel.h"
#include "game/hud/NumberText.h"

namespace game {

void WholeNumberText::Write(engine::TextLabel* label, float number) {
    if (!label) return;
    // The text is made from the number rounded, so numbers that round alike read the same (a zero of either sign
    // reads 0): a speed changing a little every frame is formatted again only when its whole number changes. NaN
    // is never equal, so it is always formatted.
    const double rounded = std::round(static_cast<double>(number));
    if (!(rounded == formatted)) {
        text = NumberText::Whole(number);
        formatted = rounded;
    }
    if (label->text != text) label->text = text;  // something else may have written the label meanwhile
}

}  // namespace game
