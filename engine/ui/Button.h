#pragma once
// A push button: raises onClick when clicked while interactable. Listeners are added in code.

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Button : public Selectable {
public:
    Event<> onClick;

    /// A click from the pointer, a key or a test; ignored when the button takes no input.
    void PointerClick() override;
};

}  // namespace engine
