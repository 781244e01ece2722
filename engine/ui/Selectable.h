#pragma once
// Base of the controls a player can press: whether it takes input and the colours it shows.

#include "engine/core/Component.h"
#include "engine/ui/Widget.h"

namespace engine {

class Selectable : public Component {
public:
    bool interactable = true;
    ColorSet colors;

    /// Takes input only when interactable and running.
    bool AcceptsInput() const { return interactable && IsActiveAndEnabled(); }
    /// The colour the control shows now: disabled when not interactable, else normal (or pressed while held).
    Color CurrentColor() const;

    /// Pointer routing: a press and release over the control. Pressing a control that takes no input does nothing.
    virtual void PointerDown();
    virtual void PointerUp();
    virtual void PointerClick() {}

    bool IsHeld() const { return held; }

private:
    bool held = false;
};

}  // namespace engine
