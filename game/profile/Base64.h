#pragma once
// Standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks), the text form of the array preferences.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class Base64 {
public:
    static std::string Encode(std::span<const std::uint8_t> bytes);
    /// Strict: the text must be exactly what Encode makes of some bytes. A character outside the alphabet, a
    /// length that is not a multiple of 4, misplaced or excess '=' and non-zero bits under the padding all give
    /// nothing, so a damaged value is reported rather than read as other numbers.
    static std::optional<std::vector<std::uint8_t>> Decode(std::string_view text);
};

}  // namespace game
