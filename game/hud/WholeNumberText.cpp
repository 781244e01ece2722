#include "game/hud/WholeNumberText.h"

#include "engine/ui/TextLabel.h"
#include "game/hud/NumberText.h"

namespace game {

void WholeNumberText::Write(engine::TextLabel* label, float number) {
    if (!label) return;
    // Equal numbers read the same (a zero of either sign reads 0); NaN is never equal, so it is always formatted.
    if (!(number == formatted)) {
        text = NumberText::Whole(number);
        formatted = number;
    }
    if (label->text != text) label->text = text;  // something else may have written the label meanwhile
}

}  // namespace game
