/*
 * Keeps a value inside a range and reports its changes. SetRange and SetNormalizedValue go through
 * SetValue, so they too constrain the value and raise the event only on a change.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Slider::Constrain(float candidate) const {
    // std::clamp needs its bounds in order, so they are sorted here. A reversed range of 10 to 0
    // therefore works: fraction 0.25 gives 7.5.
    float constrained = std::clamp(candidate, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (wholeNumbers) constrained = std::round(constrained);
    return constrained;
}

void Slider::SetRange(float min, float max) {
    minValue = min;
    maxValue = max;
    SetValue(value);
}

void Slider::SetValue(float newValue) {
    const float constrained = Constrain(newValue);
    if (constrained == value) return;
    value = constrained;
    onValueChanged.Raise(value);
}

void Slider::SetValueWithoutNotify(float newValue) { value = Constrain(newValue); }

float Slider::NormalizedValue() const {
    return maxValue == minValue ? 0.0f : std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float fraction) { SetValue(minValue + (maxValue - minValue) * fraction); }

}  // namespace engine
