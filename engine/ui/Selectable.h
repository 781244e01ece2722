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
    /// The colour the control shows now: disabled when not interactable, else pressed while held, highlighted
    /// while the pointer is over it, normal otherwise.
    Color CurrentColor() const;

    /// Pointer routing: a press and release over the control. Pressing a control that takes no input does nothing.
    virtual void PointerDown();
    virtual void PointerUp();
    virtual void PointerClick() {}
    /// The pointer came over the control or one of its children, and left again.
    virtual void PointerEnter() { hovered = true; }
    virtual void PointerExit() { hovered = false; }

    bool IsHeld() const { return held; }
    bool IsHovered() const { return hovered; }

protected:
    /// A control hidden while hovered or held hears no exit or release; it comes back in its normal state.
    /// Subclasses that override this call it.
    void OnDisable() override;

private:
    bool held = false;
    bool hovered = false;
};

}  // namespace engine
