/*
 * Loads wheel models from JSON text and checks both outcomes: a sound model yields its fields,
 * with defaults for what is left out, and an unsound one is refused with a warning. The refusal
 * cases all start from the same valid model and spoil one thing, so the warning can be tied to
 * that change.
 */
#include "kits/vehicle/WheelModel.h"

#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "tests/support/ResourceFixture.h"

namespace {

using nlohmann::json;
using vehicle::WheelModel;

// Parsed anew on each call, so a caller may edit the result without affecting other cases.
json GoodModel() {
    return json::parse(R"({
      "type": "WheelModel", "name": "Testspoke", "radius": 0.34, "width": 0.24,
      "rim": {"spokeCount": 7, "rimRadius": 0.23, "rimColor": [0.9, 0.8, 0.1, 1], "tyreColor": [0.05, 0.05, 0.05, 1]}
    })");
}

class WheelModelTest : public testing_support::AssetFixture<WheelModel> {
protected:
    std::shared_ptr<const WheelModel> LoadFresh(const json& content) {
        // The qualifier is needed: this overload hides the base class's function of the same name,
        // which takes the path and text.
        return AssetFixture::LoadFresh("wheels/Test", content.dump(2));
    }
};

TEST_F(WheelModelTest, ReadsSizeAndRim) {
    const auto wheel = LoadFresh(GoodModel());
    ASSERT_NE(wheel, nullptr) << testing::PrintToString(engine::Log::Messages());
    EXPECT_EQ(wheel->name, "Testspoke");
    EXPECT_FLOAT_EQ(wheel->radius, 0.34f);
    EXPECT_FLOAT_EQ(wheel->width, 0.24f);
    EXPECT_EQ(wheel->rim.spokeCount, 7);
    EXPECT_FLOAT_EQ(wheel->rim.rimRadius, 0.23f);
    EXPECT_EQ(wheel->rim.rimColor, engine::Vec4(0.9f, 0.8f, 0.1f, 1.0f));
    EXPECT_EQ(wheel->rim.tyreColor, engine::Vec4(0.05f, 0.05f, 0.05f, 1.0f));

    // Size and rim are left out, so they must equal those of a default-constructed model;
    // comparing with one keeps the test valid if the defaults change.
    const auto plain = LoadFresh(json{{"type", "WheelModel"}, {"name", "Plain"}});
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->radius, WheelModel{}.radius);
    EXPECT_EQ(plain->rim.spokeCount, WheelModel{}.rim.spokeCount);
}

TEST_F(WheelModelTest, UnsoundModelsFailToLoadWithAWarning) {
    struct Case {
        const char* why;
        std::function<void(json&)> edit;
        const char* warning;
    };
    // Several rows sit on a limit: a width of 0 is refused, and a rim radius of 0.34 equals the
    // tyre radius, so it fails the "below the radius" rule. The 5.5 spokes fail as a fraction,
    // before their count could matter.
    const Case cases[] = {
        {"negative radius", [](json& w) { w["radius"] = -0.1; }, "radius must be above 0 m"},
        {"radius as text", [](json& w) { w["radius"] = "big"; }, "radius must be a number"},
        {"no width", [](json& w) { w["width"] = 0; }, "width must be above 0 m"},
        {"rim as large as the tyre", [](json& w) { w["rim"]["rimRadius"] = 0.34; }, "below the radius"},
        {"two spokes", [](json& w) { w["rim"]["spokeCount"] = 2; }, "spokeCount must be 0"},
        {"thirty spokes", [](json& w) { w["rim"]["spokeCount"] = 30; }, "spokeCount must be 0"},
        {"half a spoke", [](json& w) { w["rim"]["spokeCount"] = 5.5; }, "rim.spokeCount must be a whole number"},
        {"rim colour of three", [](json& w) { w["rim"]["rimColor"] = {1, 1, 1}; }, "array of 4 numbers"},
        {"tyre colour negative", [](json& w) { w["rim"]["tyreColor"] = {-0.1, 0, 0, 1}; }, "tyreColor components"},
        {"rim not an object", [](json& w) { w["rim"] = json::array(); }, "rim must be an object"},
        {"no name", [](json& w) { w.erase("name"); }, "name is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        json content = GoodModel();
        c.edit(content);
        const std::string warning = RefusalWarning("wheels/Test", content.dump(2));
        // The warning must name the asset as well as the fault. Only a fragment is matched below,
        // so the rest of the wording is free to change.
        EXPECT_NE(warning.find("wheels/Test"), std::string::npos) << warning;
        EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
    }
}

}  // namespace
