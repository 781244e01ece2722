/*
 * Checks how JSON fields are read into typed variables, and what is said when they do not fit. A
 * JsonFields wraps a parsed object together with its path; Read overloads pick the conversion by
 * the type of the target, while Object and ForEachObject step into nested values and extend the
 * path. A present field that does not fit throws a JsonFieldError that names its path, and an
 * absent one leaves the target alone. The tests take these in turn: failures from a table, then
 * successful reads with absent keys, then paths at the top level.
 */
#include "engine/core/JsonFields.h"

#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using engine::JsonFields;
using nlohmann::json;

enum class Weather { Dry, Wet, Snow };
// The order matters to the tests: error messages list the names as they stand here, "Dry", "Wet"
// or "Snow".
constexpr std::array<engine::EnumName<Weather>, 3> kWeatherNames{{
    {"Dry", Weather::Dry},
    {"Wet", Weather::Wet},
    {"Snow", Weather::Snow},
}};

using Reader = std::function<void(const JsonFields&)>;

// The message of the JsonFieldError the reader throws on the object at `where`; "" when it throws none.
std::string FailureOf(const char* object, const Reader& read, const std::string& where = "box") {
    // Kept in a named variable so that the parsed document lives through the whole read.
    const json data = json::parse(object);
    try {
        read(JsonFields(data, where));
    } catch (const engine::JsonFieldError& error) {
        // The text is copied into the returned string before the exception object goes away.
        return error.what();
    }
    return "";
}

// Each row pairs a small object with a reader and the exact message expected. The targets are
// shared by all rows, as only the messages are compared.
TEST(JsonFieldsTest, PresentFieldsOfTheWrongTypeOrRangeAreNamedByTheirPath) {
    std::string text;
    bool flag = false;
    std::int32_t whole = 0;
    float number = 0.0f;
    engine::Vec2 v2;
    engine::Vec3 v3;
    engine::Vec4 v4;
    engine::Color color;
    std::vector<float> numbers;
    std::vector<std::string> texts;
    Weather weather = Weather::Dry;
    const Reader readText = [&](const JsonFields& f) { f.Read("k", text); };
    // The type as written counts, not just the value: the parser stores 3.0 as a floating-point
    // number, so it is refused although it is whole. 2147483648 and -2147483649 lie one step
    // beyond the 32-bit limits.
    const Reader readWhole = [&](const JsonFields& f) { f.Read("k", whole); };
    // 1e39 parses as a double but exceeds the largest float, about 3.4e38. It would become
    // infinite if it were simply converted.
    const Reader readNumber = [&](const JsonFields& f) { f.Read("k", number); };
    // The length has to match exactly, neither shorter nor longer. A bad element is reported under
    // the field's own path, box.k, without its index.
    const Reader readVec3 = [&](const JsonFields& f) { f.Read("k", v3); };
    const Reader readNumbers = [&](const JsonFields& f) { f.Read("k", numbers); };
    const Reader readTexts = [&](const JsonFields& f) { f.Read("k", texts); };
    // The names allowed come from the table passed in, so the message follows the enum's table.
    const Reader readWeather = [&](const JsonFields& f) { f.Read("k", weather, kWeatherNames); };
    // Each item carries its index in its path. In the row with a bad second item the first is read
    // without complaint, and the error then names box.k[1].t.
    const Reader readList = [&](const JsonFields& f) {
        f.ForEachObject("k", [&](const JsonFields& item) { item.Read("t", text); });
    };
    // Rows that need a special call carry their own lambda; the others reuse the readers above.
    // Where a row passes its own wording, such as "a count", the message uses it both for the
    // wrong type and for a value out of range.
    struct Case {
        const char* object;
        Reader read;
        const char* message;
    } cases[] = {
        {R"({"k": 3})", readText, "box.k must be a text"},
        {R"({"k": null})", readText, "box.k must be a text"},
        {R"({"k": 3})", [&](const JsonFields& f) { f.Read("k", text, "a sound name"); }, "box.k must be a sound name"},
        {R"({"k": 1})", [&](const JsonFields& f) { f.Read("k", flag); }, "box.k must be true or false"},
        {R"({"k": "true"})", [&](const JsonFields& f) { f.Read("k", flag); }, "box.k must be true or false"},
        // Whole numbers: no fractions, no flags, no texts, nothing beyond 32 bits either way.
        {R"({"k": 2.5})", readWhole, "box.k must be a 32-bit whole number"},
        {R"({"k": 3.0})", readWhole, "box.k must be a 32-bit whole number"},
        {R"({"k": true})", readWhole, "box.k must be a 32-bit whole number"},
        {R"({"k": "3"})", readWhole, "box.k must be a 32-bit whole number"},
        {R"({"k": 2147483648})", readWhole, "box.k must be a 32-bit whole number"},
        {R"({"k": -2147483649})", readWhole, "box.k must be a 32-bit whole number"},
        {R"({"k": 18446744073709551615})", readWhole, "box.k must be a 32-bit whole number"},
        {R"({"k": 5})", [&](const JsonFields& f) { f.Read("k", whole, 0, 4); },
         "box.k must be a whole number from 0 to 4"},
        {R"({"k": -1})", [&](const JsonFields& f) { f.Read("k", whole, 0, 4, "a count"); }, "box.k must be a count"},
        {R"({"k": 0.5})", [&](const JsonFields& f) { f.Read("k", whole, 0, 4, "a count"); }, "box.k must be a count"},
        // Numbers must stay finite as floats; a caller's wording covers both failures.
        {R"({"k": "1"})", readNumber, "box.k must be a number"},
        {R"({"k": false})", readNumber, "box.k must be a number"},
        {R"({"k": 1e39})", readNumber, "box.k is out of range"},
        {R"({"k": -1e39})", readNumber, "box.k is out of range"},
        {R"({"k": 1e39})", [&](const JsonFields& f) { f.Read("k", number, "a number"); }, "box.k must be a number"},
        {R"({"k": [1]})", [&](const JsonFields& f) { f.Read("k", v2); }, "box.k must be an array of 2 numbers"},
        {R"({"k": [1, 2]})", readVec3, "box.k must be an array of 3 numbers"},
        {R"({"k": [1, 2, 3, 4]})", readVec3, "box.k must be an array of 3 numbers"},
        {R"({"k": {"x": 1}})", readVec3, "box.k must be an array of 3 numbers"},
        {R"({"k": [1, "2", 3]})", readVec3, "box.k must be a number"},
        {R"({"k": [1, 2, 1e39]})", readVec3, "box.k is out of range"},
        {R"({"k": [1, 1, 1]})", [&](const JsonFields& f) { f.Read("k", v4); }, "box.k must be an array of 4 numbers"},
        {R"({"k": [1, 1, 1]})", [&](const JsonFields& f) { f.Read("k", color); },
         "box.k must be an array of 4 numbers"},
        {R"({"k": 3})", readNumbers, "box.k must be an array of numbers"},
        {R"({"k": [3, true]})", readNumbers, "box.k must be a number"},
        {R"({"k": "a"})", readTexts, "box.k must be an array of texts"},
        {R"({"k": ["a", 1]})", readTexts, "box.k must be an array of texts"},
        {R"({"k": ["a", 1]})", [&](const JsonFields& f) { f.Read("k", texts, "an array of sound names"); },
         "box.k must be an array of sound names"},
        // Enum names are case-sensitive and must be texts.
        {R"({"k": "Hail"})", readWeather, R"(box.k must be "Dry", "Wet" or "Snow")"},
        {R"({"k": "wet"})", readWeather, R"(box.k must be "Dry", "Wet" or "Snow")"},
        {R"({"k": 1})", readWeather, R"(box.k must be "Dry", "Wet" or "Snow")"},
        // Nesting extends the path.
        {R"({"k": 3})", [&](const JsonFields& f) { f.Object("k"); }, "box.k must be an object"},
        {R"({"k": [{}]})", [&](const JsonFields& f) { f.Object("k"); }, "box.k must be an object"},
        {R"({"k": {"t": 1}})", [&](const JsonFields& f) { f.Object("k").Read("t", text); }, "box.k.t must be a text"},
        {R"({"k": {"t": 1}})", readList, "box.k must be an array"},
        {R"({"k": [{}, "x"]})", readList, "box.k[1] must be an object"},
        {R"({"k": [{"t": "a"}, {"t": 2}]})", readList, "box.k[1].t must be a text"},
        // A field the caller finds unusable is named the same way.
        {R"({})", [&](const JsonFields& f) { f.Fail("k", "must be at least 1, got 0"); },
         "box.k must be at least 1, got 0"},
    };
    for (const Case& c : cases) {
        // Prints the row's JSON with a failure, as the line number is the same for every row.
        SCOPED_TRACE(c.object);
        EXPECT_EQ(FailureOf(c.object, c.read), c.message);
    }
}

// Reads one object holding a field of each supported kind, then asks for a key that it lacks. The
// values sit on the limits where there are any, so a check that is too strict by one would show.
TEST(JsonFieldsTest, ValuesThatFitAreReadAndAbsentFieldsKeepTheirDefaults) {
    const json data = json::parse(R"({
        "text": "hi", "flag": true, "max": 2147483647, "min": -2147483648, "edge": 4, "number": 1e38,
        "v2": [1, 2], "v3": [0.5, -1, 2], "v4": [0, 0.25, 0.5, 1], "color": [0.1, 0.2, 0.3, 0.4],
        "numbers": [3, 2.5], "texts": ["a", "b"], "weather": "Snow", "nested": {"text": "deep"},
        "list": [{"text": "x"}, {}]
    })");
    const JsonFields fields(data);
    std::string text;
    bool flag = false;
    std::int32_t max = 0, min = 0, edge = 0;
    float number = 0.0f;
    engine::Vec2 v2;
    engine::Vec3 v3;
    engine::Vec4 v4;
    engine::Color color;
    // Filled with more elements than the JSON holds, so that appending or overwriting in place
    // would leave a 9 behind.
    std::vector<float> numbers{9.0f, 9.0f, 9.0f};
    std::vector<std::string> texts{"old"};
    Weather weather = Weather::Dry;
    std::string deep;
    fields.Read("text", text);
    fields.Read("flag", flag);
    fields.Read("max", max);
    fields.Read("min", min);
    // 4 is the upper bound itself, which shows that the range includes its ends.
    fields.Read("edge", edge, 0, 4);
    fields.Read("number", number);
    fields.Read("v2", v2);
    fields.Read("v3", v3);
    fields.Read("v4", v4);
    fields.Read("color", color);
    fields.Read("numbers", numbers);
    fields.Read("texts", texts);
    fields.Read("weather", weather, kWeatherNames);
    fields.Object("nested").Read("text", deep);
    EXPECT_EQ(text, "hi");
    EXPECT_TRUE(flag);
    EXPECT_EQ(max, 2147483647);
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, and the minus sign is
    // applied only after the literal is read.
    EXPECT_EQ(min, -2147483647 - 1);
    EXPECT_EQ(edge, 4);
    // Below the largest float, about 3.4e38, so it is accepted where 1e39 is refused.
    EXPECT_FLOAT_EQ(number, 1e38f);
    EXPECT_EQ(v2, engine::Vec2(1.0f, 2.0f));
    EXPECT_EQ(v3, engine::Vec3(0.5f, -1.0f, 2.0f));
    EXPECT_EQ(v4, engine::Vec4(0.0f, 0.25f, 0.5f, 1.0f));
    EXPECT_EQ(color, (engine::Color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(numbers, (std::vector<float>{3.0f, 2.5f}));  // replaced, not appended to
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(weather, Weather::Snow);
    EXPECT_EQ(deep, "deep");

    std::vector<std::string> listed;
    // Returns true because the list is there. The second item has no text, so its value keeps the
    // default set just before the read.
    EXPECT_TRUE(fields.ForEachObject("list", [&](const JsonFields& item) {
        std::string value = "(none)";
        item.Read("text", value);
        listed.push_back(value);
    }));
    EXPECT_EQ(listed, (std::vector<std::string>{"x", "(none)"}));

    // Nothing is written for a key that is not there, however the reader is asked.
    std::string keptText = "kept";
    // 7 lies outside the 0 to 4 asked for below: with the key absent, the default is neither
    // checked against the range nor changed.
    std::int32_t keptWhole = 7;
    float keptNumber = 7.5f;
    engine::Vec3 keptVec{1.0f, 2.0f, 3.0f};
    std::vector<float> keptNumbers{1.0f};
    Weather keptWeather = Weather::Wet;
    fields.Read("missing", keptText, "a sound name");
    fields.Read("missing", keptWhole);
    fields.Read("missing", keptWhole, 0, 4);
    fields.Read("missing", keptNumber);
    fields.Read("missing", keptVec);
    fields.Read("missing", keptNumbers);
    fields.Read("missing", keptWeather, kWeatherNames);
    // An absent object does not throw. It can be read like an empty one, so its fields count as
    // absent too and optional groups need no check beforehand.
    fields.Object("missing").Read("text", keptText);
    // False tells the caller that there is no list; the callback fails the test if it is run at
    // all.
    EXPECT_FALSE(fields.ForEachObject("missing", [&](const JsonFields&) { ADD_FAILURE() << "no list to walk"; }));
    EXPECT_FALSE(fields.Has("missing"));
    EXPECT_TRUE(fields.Has("text"));
    EXPECT_EQ(keptText, "kept");
    EXPECT_EQ(keptWhole, 7);
    EXPECT_FLOAT_EQ(keptNumber, 7.5f);
    EXPECT_EQ(keptVec, engine::Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(keptNumbers, std::vector<float>{1.0f});
    EXPECT_EQ(keptWeather, Weather::Wet);
}

// The path is built as the reader goes down: a field directly in the object is just name, and one
// inside inner is joined with a dot to inner.name.
TEST(JsonFieldsTest, TopLevelFieldsAreNamedByTheKeyAlone) {
    std::string text;
    EXPECT_EQ(FailureOf(R"({"name": 7})", [&](const JsonFields& f) { f.Read("name", text); }, ""),
              "name must be a text");
    EXPECT_EQ(FailureOf(R"({"inner": {"name": 7}})", [&](const JsonFields& f) { f.Object("inner").Read("name", text); },
                        ""),
              "inner.name must be a text");
}

}  // namespace
