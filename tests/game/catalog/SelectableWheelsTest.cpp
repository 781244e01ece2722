/*
 * Loads small wheel catalogues from JSON text and follows each record to its wheel model, whose
 * radius and name come from a separate resource. A record whose model is missing still loads,
 * while a wrongly typed field refuses the whole catalogue with a warning that names the entry and
 * field.
 */
#include "game/catalog/SelectableWheels.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/support/ResourceFixture.h"

namespace {

using game::CarType;
using game::SelectableWheels;

class SelectableWheelsTest : public testing_support::AssetFixture<SelectableWheels> {};

TEST_F(SelectableWheelsTest, EntriesKeepTheirOrderAndReachTheirModels) {
    Write("wheels/Spin", R"({"type": "WheelModel", "name": "Spin", "radius": 0.4, "rim": {"rimRadius": 0.25}})");
    const auto catalogue = LoadFresh(R"({"type": "SelectableWheels", "wheels": [
        {"wheel": "wheels/Spin", "unlocked": true, "price": 0, "carType": "Offroad"},
        {"wheel": "wheels/Gone", "price": 1500},
        {}
    ]})");
    ASSERT_NE(catalogue, nullptr) << testing::PrintToString(engine::Log::Messages());
    const auto& wheels = catalogue->wheels;
    ASSERT_EQ(wheels.size(), 3u);
    EXPECT_TRUE(wheels[0].unlocked);
    EXPECT_EQ(wheels[0].carType, CarType::Offroad);
    ASSERT_NE(wheels[0].Model(), nullptr);
    EXPECT_FLOAT_EQ(wheels[0].Model()->radius, 0.4f);
    EXPECT_EQ(wheels[0].WheelName(), "Spin");

    EXPECT_EQ(wheels[1].price, 1500);
    EXPECT_FALSE(wheels[1].unlocked);
    // This entry leaves out unlocked and carType, which read as false and Racing.
    EXPECT_EQ(wheels[1].carType, CarType::Racing);
    // Nothing was written under wheels/Gone. The gap shows only when the model is asked for, and
    // the name is then empty.
    EXPECT_EQ(wheels[1].Model(), nullptr);
    EXPECT_EQ(wheels[1].WheelName(), "");

    // A new record: everything zero or empty.
    EXPECT_EQ(wheels[2].wheel, "");
    EXPECT_EQ(wheels[2].price, 0);
    EXPECT_FALSE(wheels[2].unlocked);
}

TEST_F(SelectableWheelsTest, WronglyTypedFieldsFailTheWholeCatalogue) {
    struct Case {
        const char* entries;
        const char* warning;
    } cases[] = {
        {R"([{"price": 99.9}])", "wheels[0].price must be a 32-bit whole number"},
        {R"([{}, {"unlocked": "yes"}])", "wheels[1].unlocked must be true or false"},
        {R"([{"carType": "Monster"}])", "wheels[0].carType must be \"Racing\" or \"Offroad\""},
        {R"([{"wheel": ["wheels/Spin"]}])", "wheels[0].wheel must be a text"},
        {R"("wheels/Spin")", "wheels must be an array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        // The entries go in as they stand, so each must be a complete JSON value: the last case
        // gives "wheels": "wheels/Spin", a text in place of the array.
        const std::string warning =
            RefusalWarning(std::string(R"({"type": "SelectableWheels", "wheels": )") + c.entries + "}");
        EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
    }
}

}  // namespace
