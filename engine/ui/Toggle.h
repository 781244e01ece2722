#pragma once
// An on/off switch: raises onValueChanged with the new state whenever the state changes.

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Toggle : public Selectable {
public:
    Event<bool> onValueChanged;

    bool IsOn() const { return isOn; }
    /// Changes the state and raises onValueChanged if it differs.
    void SetIsOn(bool value);
    /// Changes the state silently, as a screen does when it shows a stored choice.
    void SetIsOnWithoutNotify(bool value) { isOn = value; }
    /// A click flips the state.
    void PointerClick() override;

private:
    bool isOn = false;
};

}  // namespace engine
