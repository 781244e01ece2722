#include "game/hud/NumberText.h"
#include "game/hud/NumberReadout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "engine/ui/TextLabel.h"

namespace {

using game::NumberText;

struct FormCase {
    float value;
    const char* whole;  ///< points, coins, speed, awards
    const char* plain;  ///< targets, best scores, bonus, speed limit
};

const FormCase kForms[] = {
    {0.0f, "0", "0"},
    {-0.0f, "0", "0"},
    {2500.0f, "2500", "2500"},          // whole values print without a decimal point
    {10000.0f, "10000", "10000"},       // and without digit grouping
    {42.5f, "43", "42.5"},              // halves round away from zero
    {42.4f, "42", "42.4"},              // a speed of 42.4 km/h reads 42, a 42.4 limit keeps its decimal
    {2.5f, "3", "2.5"},
    {-2.5f, "-3", "-2.5"},
    {-0.4f, "0", "-0.4"},               // a rounded zero has no sign
    {1234.5f, "1235", "1234.5"},
    {1.0f / 3.0f, "0", "0.3333333"},    // seven significant digits
    {12345.678f, "12346", "12345.68"},
    {0.1f, "0", "0.1"},                 // no float noise: 0.1f is 0.100000001...
    {35.7f, "36", "35.7"},
    {999999.94f, "1000000", "999999.9"},
    {1234567.5f, "1234568", "1234568"},  // seven digits leave no room for the half
    {9.9999996f, "10", "10"},            // 9.99999952: rounding carries into the next decade
    {9.999999f, "10", "9.999999"},
    {0.000125f, "0", "0.000125"},
    {90000.0f, "90000", "90000"},
    {1.0e8f, "100000000", "100000000"},  // a large whole value stays in digits
};

TEST(NumberTextTest, WholeAndPlainForms) {
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(NumberText::Whole(c.value), c.whole);
        EXPECT_EQ(NumberText::Plain(c.value), c.plain);
    }
}

// A readout written every frame formats only when its text would change, yet always shows what NumberText would.
TEST(NumberTextTest, AReadoutShowsTheTextOfEveryValueWrittenToIt) {
    engine::TextLabel label;
    game::NumberReadout readout;
    const float speeds[] = {42.1f, 42.4f, 42.49f, 42.5f, 42.6f, 43.4f, 41.9f, -0.4f, 0.4f, -0.0f,
                            std::numeric_limits<float>::quiet_NaN(), 3.0f, 2.5f, 2.5f, -2.5f};
    for (const float speed : speeds) {
        SCOPED_TRACE(speed);
        readout.Write(&label, speed);
        EXPECT_EQ(label.text, NumberText::Whole(speed));
    }
    for (const FormCase& c : kForms) {
        readout.Write(&label, c.value);
        EXPECT_EQ(label.text, c.whole) << c.value;
    }
    label.text = "something else";  // another writer in between
    readout.Write(&label, 1.0e8f);
    EXPECT_EQ(label.text, "100000000");
    readout.Write(nullptr, 5.0f);  // no label: nothing to do

    game::NumberReadout plain(game::NumberReadout::Form::Plain);
    for (const FormCase& c : kForms) {
        plain.Write(&label, c.value);
        EXPECT_EQ(label.text, c.plain) << c.value;
    }
}

struct ParseCase {
    const char* text;
    std::optional<float> value;
};

const ParseCase kParses[] = {
    {"1234", 1234.0f},
    {"0", 0.0f},
    {"  77 ", 77.0f},        // blanks around it
    {"2500 ", 2500.0f},      // a reached target's label with its appended space
    {"-5", -5.0f},
    {"+5", 5.0f},
    {"5-", -5.0f},           // a trailing sign
    {"12.5", 12.5f},
    {".5", 0.5f},
    {"1,234", 1234.0f},      // group separators
    {"1,234,567.25", 1234567.25f},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"-", std::nullopt},
    {"abc", std::nullopt},
    {"No Time Bonus!", std::nullopt},
    {"12abc", std::nullopt},
    {"1.2.3", std::nullopt},
    {",5", std::nullopt},
    {"-5-", std::nullopt},   // two signs
    {"1e5", std::nullopt},   // no exponents
    {"1 2", std::nullopt},
    {"1000000000000000000000000000000000000000000", std::nullopt},  // beyond a float
};

TEST(NumberTextTest, ParseReadsWhatLabelsAndPlayersWrite) {
    for (const ParseCase& c : kParses) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NumberText::Parse(c.text), c.value);
    }
}

TEST(NumberTextTest, PlainTextReadsBackAsTheSameFloat) {
    // Seven significant digits are enough for any value the screens show (below 2^24).
    for (const float value : {0.1f, 42.5f, 1.0f / 3.0f, 12345.678f, 16777215.0f, 0.000125f, -7.25f})
        EXPECT_NEAR(*NumberText::Parse(NumberText::Plain(value)), value, std::fabs(value) * 1e-6f) << value;
}

}  // namespace
