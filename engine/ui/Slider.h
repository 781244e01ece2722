#pragma once
// A value between a minimum and a maximum, dragged by the player or set by code (a gauge when not interactable).

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Slider : public Selectable {
public:
    Event<float> onValueChanged;
    bool wholeNumbers = false;

    float MinValue() const { return minValue; }
    float MaxValue() const { return maxValue; }
    /// Sets the range and clamps the value into it.
    void SetRange(float min, float max);
    float Value() const { return value; }
    /// Clamps (and rounds, with wholeNumbers) the value; raises onValueChanged if it changed.
    void SetValue(float newValue);
    void SetValueWithoutNotify(float newValue);
    /// The value as a fraction of the range, 0..1.
    float NormalizedValue() const;
    void SetNormalizedValue(float fraction);

private:
    float Constrain(float candidate) const;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float value = 0.0f;
};

}  // namespace engine
