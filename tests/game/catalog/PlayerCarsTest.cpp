/*
 * Loads small car catalogues from JSON text and checks what comes back: the records in file order,
 * the refusal of wrongly typed fields, and the way from a record to its car template. LoadFresh
 * gives the catalogue or nullptr, and RefusalWarning gives the warning text that the table of bad
 * inputs searches. A single bad field costs the whole catalogue, so each warning has to name the
 * exact entry and field.
 */
#include "game/catalog/PlayerCars.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "tests/support/ResourceFixture.h"

namespace {

using game::CarType;
using game::PlayerCars;

class PlayerCarsTest : public testing_support::AssetFixture<PlayerCars> {};

TEST_F(PlayerCarsTest, EntriesKeepTheirOrderAndLeftOutFieldsAreZero) {
    const auto catalogue = LoadFresh(R"({"type": "PlayerCars", "playerCars": [
        {"car": "cars/Alpha", "price": 0, "unlocked": false, "carType": "Racing"},
        {"car": "cars/Beta", "price": 2147483647, "unlocked": true, "carType": "Offroad"},
        {"car": "cars/Gamma", "price": -5},
        {}
    ]})");
    ASSERT_NE(catalogue, nullptr) << testing::PrintToString(engine::Log::Messages());
    const auto& cars = catalogue->playerCars;
    // An assertion rather than an expectation, because the indexing below would run past the end
    // of a shorter list.
    ASSERT_EQ(cars.size(), 4u);
    EXPECT_EQ(cars[0].car, "cars/Alpha");
    EXPECT_EQ(cars[1].car, "cars/Beta");
    EXPECT_EQ(cars[1].price, 2147483647);
    EXPECT_TRUE(cars[1].unlocked);
    EXPECT_EQ(cars[1].carType, CarType::Offroad);
    EXPECT_EQ(cars[2].price, -5);
    EXPECT_FALSE(cars[2].unlocked);
    // Gamma writes no carType, so Racing is what a left-out type reads as. Together with the check
    // for 0 on the empty record, this ties Racing to the value 0.
    EXPECT_EQ(cars[2].carType, CarType::Racing);
    // A record written as {} is a new record: everything zero or empty.
    EXPECT_EQ(cars[3].car, "");
    EXPECT_EQ(cars[3].price, 0);
    EXPECT_FALSE(cars[3].unlocked);
    EXPECT_EQ(static_cast<int>(cars[3].carType), 0);
}

TEST_F(PlayerCarsTest, WronglyTypedFieldsFailTheWholeCatalogue) {
    // Each pair is the JSON value of playerCars and a piece of the warning it must cause.
    // 2147483648 and -2147483649 lie one step outside the 32-bit range at either end.
    struct Case {
        const char* entries;
        const char* warning;
    } cases[] = {
        {R"([{"price": "100"}])", "playerCars[0].price must be a 32-bit whole number"},
        {R"([{"price": 2.5}])", "playerCars[0].price must be a 32-bit whole number"},
        {R"([{"price": true}])", "playerCars[0].price must be a 32-bit whole number"},
        {R"([{}, {"price": 2147483648}])", "playerCars[1].price must be a 32-bit whole number"},
        {R"([{"price": -2147483649}])", "playerCars[0].price must be a 32-bit whole number"},
        {R"([{"unlocked": 1}])", "playerCars[0].unlocked must be true or false"},
        {R"([{"carType": "Rally"}])", "playerCars[0].carType must be \"Racing\" or \"Offroad\""},
        {R"([{"carType": 1}])", "playerCars[0].carType must be \"Racing\" or \"Offroad\""},
        {R"([{"car": 5}])", "playerCars[0].car must be a text"},
        {R"(["cars/Alpha"])", "playerCars[0] must be an object"},
        {R"({"car": "cars/Alpha"})", "playerCars must be an array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        const std::string warning =
            RefusalWarning(std::string(R"({"type": "PlayerCars", "playerCars": )") + c.entries + "}");
        EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
    }
}

TEST_F(PlayerCarsTest, CarNameComesFromTheTemplateNotTheResourcePath) {
    Write("cars/Alpha", R"({"type": "CarTemplate", "name": "Alphaline"})");
    const auto catalogue = LoadFresh(R"({"type": "PlayerCars", "playerCars": [
        {"car": "cars/Alpha"}, {"car": "cars/Missing"}, {}
    ]})");
    ASSERT_NE(catalogue, nullptr);
    const auto& cars = catalogue->playerCars;
    ASSERT_NE(cars[0].Template(), nullptr);
    EXPECT_EQ(cars[0].CarName(), "Alphaline");
    // Compares the two results themselves, so repeated calls must reach the same template object.
    EXPECT_EQ(cars[0].Template(), cars[0].Template());

    // Cleared so that the message looked for below cannot be left over from loading the catalogue.
    engine::Log::ClearMemory();
    EXPECT_EQ(cars[1].Template(), nullptr);
    EXPECT_EQ(cars[1].CarName(), "");
    EXPECT_TRUE(engine::Log::Contains(
        "No resource named cars/Missing (" + (dir / "cars/Missing.json").string() + ")"));
    EXPECT_EQ(cars[2].CarName(), "");
}

TEST(CarTypeTest, NamesMatchTheCatalogueSpelling) {
    EXPECT_EQ(game::CarTypeFromName("Racing"), CarType::Racing);
    EXPECT_EQ(game::CarTypeFromName("Offroad"), CarType::Offroad);
    // Matching is case-sensitive, and an unknown name gives nullopt instead of falling back to
    // Racing.
    EXPECT_EQ(game::CarTypeFromName("offroad"), std::nullopt);
    EXPECT_EQ(game::CarTypeFromName(""), std::nullopt);
}

}  // namespace
