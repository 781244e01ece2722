/*
 * Converts between floats and the text on labels. Whole and Plain format through double and drop
 * the sign of a zero; infinities and NaN skip the rounding and go straight to the formatter. Parse
 * strips blanks and sign, copies the digits without separators and converts that copy.
 */
#include "game/hud/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

namespace game {
namespace {

constexpr int kSignificantDigits = 7;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A rounded zero keeps no sign: a speed of -0.2 km/h reads 0, not -0.
std::string WithoutNegativeZero(std::string text) {
    if (text.find_first_not_of("-0.") == std::string::npos && text.front() == '-') text.erase(0, 1);
    return text;
}

}  // namespace

std::string NumberText::Whole(float value) {
    if (!std::isfinite(value)) return fmt::format("{}", value);
    // Rounded first because the formatter alone takes halves to the even neighbour: 2.5 would read
    // "2", not "3".
    return WithoutNegativeZero(fmt::format("{:.0f}", std::round(static_cast<double>(value))));
}

std::string NumberText::Plain(float value) {
    if (!std::isfinite(value)) return fmt::format("{}", value);
    const double exact = value;
    if (exact == std::trunc(exact)) return WithoutNegativeZero(fmt::format("{:.0f}", exact));

    // Where the seventh significant digit falls, after rounding (9.9999996 rounds up into the next decade).
    const std::string scientific = fmt::format("{:.{}e}", exact, kSignificantDigits - 1);
    // For 42.5 the scientific text is "4.250000e+01": exponent 1 leaves 5 decimals, giving
    // "42.50000", trimmed below to "42.5".
    const int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
    const int decimals = std::max(0, kSignificantDigits - 1 - exponent);
    std::string text = fmt::format("{:.{}f}", exact, decimals);
    if (text.find('.') != std::string::npos) {
        // Only zeros after a decimal point may go: 1234569.5 is written "1234570" with no
        // decimals, and its last zero counts.
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return WithoutNegativeZero(std::move(text));
}

std::optional<float> NumberText::Parse(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    bool negative = false;
    bool hasSign = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        hasSign = true;
        text.remove_prefix(1);
    }
    if (!text.empty() && (text.back() == '-' || text.back() == '+')) {
        // One sign at most, so "-5-" is refused.
        if (hasSign) return std::nullopt;
        negative = text.back() == '-';
        text.remove_suffix(1);
    }

    // Digits, group separators only between the digits of the whole part, then an optional fraction.
    std::string digits;
    std::size_t i = 0;
    bool anyDigit = false;
    for (; i < text.size() && (IsDigit(text[i]) || text[i] == ','); ++i) {
        if (text[i] == ',') {
            if (!anyDigit) return std::nullopt;
            // Group lengths are not checked: "12,34" reads as 1234.
            continue;
        }
        anyDigit = true;
        digits += text[i];
    }
    if (i < text.size() && text[i] == '.') {
        digits += '.';
        for (++i; i < text.size() && IsDigit(text[i]); ++i) {
            anyDigit = true;
            digits += text[i];
        }
    }
    // A lone sign or point has no digit and fails, as does anything left over, such as the unit in
    // "5 km"; ".5" passes.
    if (!anyDigit || i != text.size()) return std::nullopt;

    float value = 0.0f;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number too large for a float ends here as well, giving nothing rather than infinity.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace game
