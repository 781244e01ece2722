#pragma once
// A one-line text box the player types into, with a caret the editing keys move, a selection (all of the text,
// by Ctrl+A) that typing replaces, and the clipboard's copy, cut and paste.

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
    /// Puts typed UTF-8 text in place of the selection or at the caret, within the limit; the caret follows it.
    void Type(std::string_view typed);
    /// Removes the selection, or the character before the caret (all the bytes of a UTF-8 sequence).
    void Backspace();
    /// Removes the selection, or the character after the caret.
    void Delete();
    /// Applies a frame's typing in order: the text is typed, each engine::TextEdit code does what its key does.
    void Edit(std::string_view edits);

    /// (bytes into Text()) where typing goes; the end of the text unless the editing keys moved it.
    std::size_t Caret() const { return caret; }
    /// The selected bytes [SelectionStart(), Caret()) or, selected leftwards, the other way round; empty when
    /// SelectionStart() == Caret().
    std::size_t SelectionStart() const { return anchor; }
    bool HasSelection() const { return anchor != caret; }
    void SelectAll();

private:
    void RemoveSelection();
    void MoveCaret(std::size_t to);

    std::string text;
    std::size_t caret = 0;
    std::size_t anchor = 0;  ///< the selection's other end; the caret when nothing is selected
    bool focused = false;
};

}  // namespace engine
