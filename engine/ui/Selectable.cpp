/*
 * Keeps the held and hovered flags and picks the shown colour from them.
 */
#include "engine/ui/Selectable.h"

namespace engine {

Color Selectable::CurrentColor() const {
    const Color& base = !interactable ? colors.disabled
                        : held        ? colors.pressed
                        : hovered     ? colors.highlighted
                                      : colors.normal;
    const float m = colors.colorMultiplier;
    return Color{base.r * m, base.g * m, base.b * m, base.a * m};
}

void Selectable::PointerDown() {
    if (AcceptsInput()) held = true;
}

// Does not check AcceptsInput, so a control that stops taking input while held is still let go.
void Selectable::PointerUp() { held = false; }

void Selectable::OnDisable() {
    held = false;
    hovered = false;
}

}  // namespace engine
