#pragma once
// A one-line text box the player types into.

#include <cstddef>
#include <string>

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class InputField : public Selectable {
public:
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    std::string placeholder;
    std::size_t characterLimit = 0;  ///< 0: no limit

    const std::string& Text() const { return text; }
    /// Replaces the text (cut to the limit) and raises onValueChanged if it changed.
    void SetText(std::string value);
    /// The player finished typing (Enter or focus lost).
    void EndEdit() { onEndEdit.Raise(text); }

private:
    std::string text;
};

}  // namespace engine
