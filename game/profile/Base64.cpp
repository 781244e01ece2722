/*
 * Converts bytes to Base64 text and back, three bytes to four characters, through one alphabet and
 * a reverse table built from it at compile time. Both directions handle whole groups in a loop and
 * the padded last group separately. Decoding either yields the full byte array or nothing.
 */
#include "game/profile/Base64.h"

#include <array>

namespace game {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::int8_t kNotInAlphabet = -1;

// Indexed by unsigned character value, so every possible byte of a text has an entry and needs no
// range check.
constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
    std::array<std::int8_t, 256> table{};
    table.fill(kNotInAlphabet);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}
constexpr std::array<std::int8_t, 256> kDecode = MakeDecodeTable();

}  // namespace

std::string Base64::Encode(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The bytes 1, 2, 3 form 0x010203, whose six-bit parts 0, 16, 8, 3 become "AQID".
        const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
        text += kAlphabet[group & 63];
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        // Missing bytes count as zero bits: a lone 0xFF gives the parts 63 and 48, then two pads,
        // "/w==".
        const std::uint32_t group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> Base64::Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    // Padding implies at least one quad, because the length is already a multiple of 4. Empty text
    // passes too and decodes to an empty array, not to nothing.
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 - padding);

    // Every quad but a padded last one holds four alphabet characters; '=' anywhere else is outside the alphabet.
    const std::size_t fullQuads = text.size() / 4 - (padding ? 1 : 0);
    std::uint8_t* out = bytes.data();
    for (std::size_t quad = 0; quad < fullQuads; ++quad, out += 3) {
        const char* in = text.data() + 4 * quad;
        const int a = kDecode[static_cast<unsigned char>(in[0])], b = kDecode[static_cast<unsigned char>(in[1])],
                  c = kDecode[static_cast<unsigned char>(in[2])], d = kDecode[static_cast<unsigned char>(in[3])];
        // The -1 of a character outside the alphabet has its sign bit set, which survives the OR,
        // so one test covers all four.
        if ((a | b | c | d) < 0) return std::nullopt;
        const std::uint32_t group = std::uint32_t(a) << 18 | std::uint32_t(b) << 12 | std::uint32_t(c) << 6 | d;
        out[0] = static_cast<std::uint8_t>(group >> 16);
        out[1] = static_cast<std::uint8_t>(group >> 8);
        out[2] = static_cast<std::uint8_t>(group);
    }
    if (padding) {
        const char* in = text.data() + text.size() - 4;
        // Only the expected pads are left out of the lookup; a third '=', as in "A===", reads as
        // -1 and is refused.
        const int a = kDecode[static_cast<unsigned char>(in[0])], b = kDecode[static_cast<unsigned char>(in[1])],
                  c = padding == 1 ? kDecode[static_cast<unsigned char>(in[2])] : 0;
        if ((a | b | c) < 0) return std::nullopt;
        const std::uint32_t group = std::uint32_t(a) << 18 | std::uint32_t(b) << 12 | std::uint32_t(c) << 6;
        // The bits under the padding must be zero, or two texts would mean the same bytes.
        if (group & (padding == 1 ? 0xffu : 0xffffu)) return std::nullopt;
        // The loop left out just past the full quads, where the one or two remaining bytes belong.
        out[0] = static_cast<std::uint8_t>(group >> 16);
        if (padding == 1) out[1] = static_cast<std::uint8_t>(group >> 8);
    }
    return bytes;
}

}  // namespace game
