/*
 * Holds an on/off state that clicks flip while the control accepts input.
 */
#include "engine/ui/Toggle.h"

namespace engine {

void Toggle::SetIsOn(bool value) {
    if (isOn == value) return;
    isOn = value;
    onValueChanged.Raise(isOn);
}

void Toggle::PointerClick() {
    if (AcceptsInput()) SetIsOn(!isOn);
}

}  // namespace engine
