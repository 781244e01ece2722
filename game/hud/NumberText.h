#pragma once
// The two ways the race screens write numbers, and the one way they read a number back from a label.
//   Whole: rounded to the nearest integer, halves away from zero, no decimals, no digit grouping
//          (points, coins, speed, awards): 1234.5 -> "1235".
//   Plain: whole values without a decimal point, fractions with up to seven significant digits and no
//          trailing zeros (target and best scores, bonus, speed limit): 2500 -> "2500", 42.5 -> "42.5".

#include <optional>
#include <string>
#include <string_view>

namespace game {

class NumberText {
public:
    NumberText() = delete;

    static std::string Whole(float value);
    static std::string Plain(float value);

    /// A number as a player or a label writes it: blanks around it, a sign in front or behind ("-5", "5-"),
    /// a decimal point and "," group separators in the whole part ("1,234.5"). Nothing for anything else.
    static std::optional<float> Parse(std::string_view text);
};

}  // namespace game
