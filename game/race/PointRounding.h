#pragma once
// How race points and coins become whole numbers: halves to the even neighbour, up, or toward zero. Values
// beyond the 32-bit range stop at its ends instead of wrapping (a float outside it has no int value).

#include <cmath>
#include <cstdint>
#include <limits>

namespace game::points {

/// A whole float to int32, saturating; NaN gives 0.
inline std::int32_t ToInt32(float whole) {
    if (std::isnan(whole)) return 0;
    if (whole >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (whole < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(whole);
}

/// Nearest integer, halves to even (2.5 → 2, 3.5 → 4), whatever rounding mode the process runs in.
inline std::int32_t RoundHalfEven(float value) {
    const bool half = std::fabs(value - std::trunc(value)) == 0.5f;
    return ToInt32(half ? 2.0f * std::round(value / 2.0f) : std::round(value));
}
inline std::int32_t RoundUp(float value) { return ToInt32(std::ceil(value)); }
inline std::int32_t TruncateTowardZero(float value) { return ToInt32(std::trunc(value)); }

}  // namespace game::points
