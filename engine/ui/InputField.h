#pragma once
// A one-line text box the player types into.

#include <cstddef>
#include <string>
#include <string_view>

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

    /// Typing goes into the field while it has the focus: the pointer pressed it and nothing else since.
    bool IsFocused() const { return focused; }
    void Focus() { focused = AcceptsInput(); }
    /// Loses the focus and, if it had it, ends the edit.
    void Unfocus();
    /// Adds typed UTF-8 text at the end (the caret stays at the end), within the limit.
    void Type(std::string_view typed);
    /// Removes the last character (all the bytes of a UTF-8 sequence).
    void Backspace();
    /// Applies a frame's typing in order: text is added, each '\b' removes the last character.
    void Edit(std::string_view edits);

private:
    std::string text;
    bool focused = false;
};

}  // namespace engine
