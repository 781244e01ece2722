#include "engine/ui/InputField.h"

namespace engine {

void InputField::SetText(std::string value) {
    if (characterLimit > 0) {
        // Count characters, not bytes: a UTF-8 continuation byte (10xxxxxx) does not start a new one.
        std::size_t characters = 0;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) continue;
            if (++characters > characterLimit) {
                value.resize(i);
                break;
            }
        }
    }
    if (value == text) return;
    text = std::move(value);
    onValueChanged.Raise(text);
}

}  // namespace engine
