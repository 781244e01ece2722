/*
 * Turns a pointer click into onClick, but only while AcceptsInput() holds.
 */
#include "engine/ui/Button.h"

namespace engine {

void Button::PointerClick() {
    if (AcceptsInput()) onClick.Raise();
}

}  // namespace engine
