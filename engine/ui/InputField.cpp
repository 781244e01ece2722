#include "engine/ui/InputField.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <utility>

#include "engine/input/Input.h"

namespace engine {
namespace {

/// Typing brings no control characters: each one in the edits is an editing key.
bool IsEditCode(char c) { return static_cast<unsigned char>(c) < 0x20 || c == TextEdit::kDelete; }

bool Continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

/// The start of the character before `at`.
std::size_t PreviousCharacter(const std::string& text, std::size_t at) {
    if (at == 0) return 0;
    std::size_t i = at - 1;
    while (i > 0 && Continues(text[i])) --i;
    return i;
}

/// The start of the character after the one at `at`.
std::size_t NextCharacter(const std::string& text, std::size_t at) {
    if (at >= text.size()) return text.size();
    std::size_t i = at + 1;
    while (i < text.size() && Continues(text[i])) ++i;
    return i;
}

/// Cut to `limit` characters (0: none); a UTF-8 continuation byte does not start a new one.
void Limit(std::string& value, std::size_t limit) {
    if (limit == 0) return;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (Continues(value[i])) continue;
        if (++characters > limit) {
            value.resize(i);
            return;
        }
    }
}

}  // namespace

void InputField::SetText(std::string value) {
    Limit(value, characterLimit);
    // A text set from outside puts the caret at its end, as a fresh field has it.
    caret = anchor = value.size();
    if (value == text) return;
    text = std::move(value);
    onValueChanged.Raise(text);
}

void InputField::Unfocus() {
    // The flag is cleared before onEndEdit runs, so a handler that calls Unfocus again stops here.
    if (!std::exchange(focused, false)) return;
    EndEdit();
}

void InputField::SelectAll() {
    anchor = 0;
    caret = text.size();
}

void InputField::MoveCaret(std::size_t to) { caret = anchor = std::min(to, text.size()); }

void InputField::RemoveSelection() {
    if (!HasSelection()) return;
    const std::size_t from = std::min(anchor, caret), to = std::max(anchor, caret);
    std::string value = text;
    value.erase(from, to - from);
    SetText(std::move(value));
    MoveCaret(from);
}

void InputField::Type(std::string_view typed) {
    if (typed.empty()) return;
    RemoveSelection();
    std::string insert(typed);
    if (characterLimit > 0) {
        // What does not fit is not typed; the text already there stays.
        const std::size_t have = static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !Continues(c); }));
        if (have >= characterLimit) return;
        Limit(insert, characterLimit - have);
    }
    const std::size_t at = std::min(caret, text.size());
    SetText(text.substr(0, at) + insert + text.substr(at));
    MoveCaret(at + insert.size());
}

void InputField::Backspace() {
    if (HasSelection()) return RemoveSelection();
    if (caret == 0) return;
    const std::size_t from = PreviousCharacter(text, caret);
    std::string value = text;
    value.erase(from, caret - from);
    SetText(std::move(value));
    MoveCaret(from);
}

void InputField::Delete() {
    if (HasSelection()) return RemoveSelection();
    if (caret >= text.size()) return;
    const std::size_t at = caret;
    std::string value = text;
    value.erase(at, NextCharacter(text, at) - at);
    SetText(std::move(value));
    MoveCaret(at);
}

void InputField::Edit(std::string_view edits) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= edits.size(); ++i) {
        const bool atEnd = i == edits.size();
        if (!atEnd && !IsEditCode(edits[i])) continue;
        Type(edits.substr(start, i - start));
        start = i + 1;
        if (atEnd) break;
        const std::size_t from = std::min(anchor, caret), to = std::max(anchor, caret);
        switch (edits[i]) {
            case TextEdit::kBackspace: Backspace(); break;
            case TextEdit::kDelete: Delete(); break;
            // With a selection the arrows go to its end, as text boxes do.
            case TextEdit::kLeft: MoveCaret(HasSelection() ? from : PreviousCharacter(text, caret)); break;
            case TextEdit::kRight: MoveCaret(HasSelection() ? to : NextCharacter(text, caret)); break;
            case TextEdit::kHome: MoveCaret(0); break;
            case TextEdit::kEnd: MoveCaret(text.size()); break;
            case TextEdit::kSelectAll: SelectAll(); break;
            case TextEdit::kCopy:
            case TextEdit::kCut:
                if (HasSelection()) {
                    SDL_SetClipboardText(text.substr(from, to - from).c_str());
                    if (edits[i] == TextEdit::kCut) RemoveSelection();
                }
                break;
            default: break;
        }
    }
}

}  // namespace engine
