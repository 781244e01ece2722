/*
 * Checks the curves that outline a car body and the JSON block that sets them. A curve is built
 * straight from its points, with no file involved. The block goes through FromJson, which lays the
 * given fields over a default BodyStyle, or throws a JsonFieldError naming the field under the
 * path passed in, here "visual".
 */
#include "kits/vehicle/BodyStyle.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"

namespace {

using nlohmann::json;
using vehicle::BodyStyle;
using vehicle::ProfileCurve;

TEST(BodyStyleTest, ACurvePassesThroughItsPointsWithoutOvershootingAndHoldsFlatPastItsEnds) {
    const ProfileCurve roof{{{0.3f, 0.7f}, {0.45f, 1.1f}, {0.7f, 1.1f}, {0.85f, 0.75f}}};
    for (const auto& p : roof.points) EXPECT_NEAR(roof.At(p.x), p.y, 1e-5f);
    // A smooth curve that carried the rise from 0.7 to 1.1 on past s = 0.45 would bulge above the
    // roof. Sampling between the points catches that, which the check at the points cannot.
    for (float s = 0.3f; s <= 0.85f; s += 0.01f) EXPECT_LE(roof.At(s), 1.1f + 1e-5f) << s;  // a flat roof stays flat
    EXPECT_NEAR(roof.At(0.55f), 1.1f, 1e-5f);
    // Before the first point at 0.3 the curve gives that point's 0.7, and after the last one at
    // 0.85 its 0.75.
    EXPECT_FLOAT_EQ(roof.At(0.0f), 0.7f);
    EXPECT_FLOAT_EQ(roof.At(1.0f), 0.75f);
    EXPECT_FLOAT_EQ(ProfileCurve{}.At(0.5f), 0.0f);
}

TEST(BodyStyleTest, ReadsTheBlockOverTheDefaults) {
    const BodyStyle style = BodyStyle::FromJson(json::parse(R"({
        "deckLine": [[0, 0.5], [1, 0.8]], "roofLine": [[0.3, 0.8], [0.4, 1.5], [0.95, 1.5], [0.98, 0.9]],
        "cladding": true, "wing": {"height": 0.2}, "rollCage": {"height": 1.4, "from": 0.4},
        "headLamp": {"across": [0.4, 0.7], "height": [0.6, 0.7], "sweep": 0.05}})"),
                                                "visual");
    // A given list replaces the default one whole, while wing is merged field by field: its height
    // is the given 0.2 and its chord stays the default.
    ASSERT_EQ(style.deckLine.points.size(), 2u);
    EXPECT_FLOAT_EQ(style.roofLine.points[2].y, 1.5f);
    EXPECT_TRUE(style.cladding);
    EXPECT_FLOAT_EQ(style.wing.height, 0.2f);
    EXPECT_FLOAT_EQ(style.wing.chord, BodyStyle{}.wing.chord);
    EXPECT_FLOAT_EQ(style.rollCage.from, 0.4f);
    EXPECT_FLOAT_EQ(style.headLamp.sweep, 0.05f);
    EXPECT_EQ(style.planLine.points.size(), BodyStyle{}.planLine.points.size()) << "left out: the default";
}

TEST(BodyStyleTest, ABlockThatCannotBeDrawnIsRefusedNamingTheField) {
    const struct {
        const char* block;
        const char* message;  // part of the error
    } cases[] = {
        {R"({"deckLine": [[0, 0.5], [0.5]]})", "visual.deckLine[1] must be a pair"},
        {R"({"deckLine": [[0.5, 0.5], [0.2, 0.6]]})", "must lie behind the point before it"},   // out of order
        {R"({"planLine": [[0, 0.9], [1.4, 0.9]]})", "within 0..1"},                             // past the tail
        {R"({"deckLine": "low"})", "visual.deckLine must be a list"},
        {R"({"deckLine": [[0, 0.5]]})", "at least two points"},
        {R"({"roofLine": [[0.3, 0.6], [0.4, 0.62], [0.8, 0.62]]})", "windscreen top"},          // no headroom
        {R"({"tumblehome": 0.1})", "tumblehome"},
        {R"({"cladding": 1})", "visual.cladding"},                                              // wrong type
        {R"({"tailLamp": {"across": [0.8, 0.5]}})", "tailLamp"},                                // inside out
        {R"([1, 2])", "visual must be an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        try {
            BodyStyle::FromJson(json::parse(c.block), "visual");
            // Reached only when FromJson returns without throwing. An exception of another type is
            // not caught here, and googletest reports it as a failure.
            ADD_FAILURE() << "accepted";
        } catch (const engine::JsonFieldError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

}  // namespace
