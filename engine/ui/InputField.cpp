/*
 * Edits the text of a one-line field. Typing, backspaces and direct assignments all end in
 * SetText, which cuts to the limit, ignores unchanged text and raises onValueChanged, so one
 * frame's edits can raise it several times.
 */
#include "engine/ui/InputField.h"

#include <utility>

namespace engine {

void InputField::SetText(std::string value) {
    if (characterLimit > 0) {
        // Count characters, not bytes: a UTF-8 continuation byte (10xxxxxx) does not start a new one.
        std::size_t characters = 0;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) continue;
            if (++characters > characterLimit) {
                // Byte i starts the first character over the limit, so no sequence is split: with
                // a limit of 2, "aéb" (4 bytes) is cut at i = 3.
                value.resize(i);
                break;
            }
        }
    }
    if (value == text) return;
    text = std::move(value);
    onValueChanged.Raise(text);
}

void InputField::Unfocus() {
    // The flag is cleared before onEndEdit runs, so a handler that calls Unfocus again stops here.
    if (!std::exchange(focused, false)) return;
    EndEdit();
}

void InputField::Type(std::string_view typed) {
    if (!typed.empty()) SetText(text + std::string(typed));
}

void InputField::Edit(std::string_view edits) {
    while (!edits.empty()) {
        const std::size_t erase = edits.find('\b');
        Type(edits.substr(0, erase));
        if (erase == std::string_view::npos) return;
        Backspace();
        edits.remove_prefix(erase + 1);
    }
}

void InputField::Backspace() {
    if (text.empty()) return;
    std::size_t cut = text.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    SetText(text.substr(0, cut));
}

}  // namespace engine
