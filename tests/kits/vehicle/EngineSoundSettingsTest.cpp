// The "engineSound" block of a car's file: what the game's engine sound is made from, read beside the driving
// values and kept apart from them.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "kits/vehicle/CarTemplate.h"
#include "tests/support/ResourceFixture.h"

namespace {

using nlohmann::json;
using vehicle::CarTemplate;

json CarWithEngineSound(json sound) {
    json car = json::parse(R"({"type": "CarTemplate", "name": "Testbed"})");
    // A null argument leaves the key out altogether instead of writing a JSON null, so the loader
    // meets a car with no block.
    if (!sound.is_null()) car["engineSound"] = std::move(sound);
    return car;
}

class EngineSoundSettingsTest : public testing_support::AssetFixture<CarTemplate> {
protected:
    // GoogleTest constructs the fixture anew for each test, so the defaults resource is written
    // before the test body loads a car. It sets no values, which lets the tests compare against a
    // plain EngineSoundSettings.
    EngineSoundSettingsTest() { Write(vehicle::CarDefaults::kResourceName, R"({"type": "CarDefaults"})"); }
};

TEST_F(EngineSoundSettingsTest, TheBlockIsReadAndACarWithoutOneSoundsLikeTheDefaults) {
    const auto car = LoadFresh("cars/Testbed", CarWithEngineSound(json::parse(R"({"cylinders": 8,
        "firingUnevenness": 0.7, "exhaustHz": 95, "exhaustRasp": 0.3, "intakeHz": 650, "intakeLevel": 0.2})"))
                                                   .dump());
    ASSERT_NE(car, nullptr) << testing::PrintToString(engine::Log::Messages());
    // An unknown field name raises a warning, as the misspelt case in the next test shows, so an
    // empty list also means that all six names were recognised.
    EXPECT_TRUE(engine::Log::Messages(engine::LogLevel::Warning).empty())
        << testing::PrintToString(engine::Log::Messages());
    EXPECT_EQ(car->engineSound.cylinders, 8);
    EXPECT_FLOAT_EQ(car->engineSound.firingUnevenness, 0.7f);
    EXPECT_FLOAT_EQ(car->engineSound.exhaustHz, 95.0f);
    EXPECT_FLOAT_EQ(car->engineSound.exhaustRasp, 0.3f);
    EXPECT_FLOAT_EQ(car->engineSound.intakeHz, 650.0f);
    EXPECT_FLOAT_EQ(car->engineSound.intakeLevel, 0.2f);

    const auto plain = LoadFresh("cars/Testbed", CarWithEngineSound(nullptr).dump());
    ASSERT_NE(plain, nullptr);
    // Comparing with a freshly built struct instead of literals keeps the test valid when the
    // built-in defaults are retuned.
    EXPECT_EQ(plain->engineSound.cylinders, vehicle::EngineSoundSettings{}.cylinders);
    EXPECT_FLOAT_EQ(plain->engineSound.exhaustHz, vehicle::EngineSoundSettings{}.exhaustHz);
}

TEST_F(EngineSoundSettingsTest, AWrongValueKeepsItsDefaultWithOneWarningAndTheCarStillLoads) {
    const struct {
        const char* why;
        // A braced pair that starts with a string becomes a one-field JSON object, so each case
        // sets a single field.
        json sound;
        // Matched as a substring of the logged warning, so an entry that stops at "must be" leaves
        // the rest of the wording free, while the first one pins the range and the rejected value
        // too.
        const char* warning;
    } cases[] = {
        {"no cylinders", {{"cylinders", 0}}, "engineSound.cylinders must be within 1..16, got 0"},
        {"half a cylinder", {{"cylinders", 2.5}}, "engineSound.cylinders must be"},
        {"cylinders in words", {{"cylinders", "eight"}}, "engineSound.cylinders must be"},
        {"an exhaust above hearing's middle",
         {{"exhaustHz", 20000}},
         "engineSound.exhaustHz must be within 40..1000 Hz"},
        {"rasp above 1", {{"exhaustRasp", 1.5}}, "engineSound.exhaustRasp must be within 0..1"},
        {"a misspelt field", {{"cylinder", 6}}, "engineSound.cylinder is no field of a car template"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Warnings from the case before would otherwise still be in the log and break the count of
        // exactly one below.
        engine::Log::ClearMemory();
        const auto car = LoadFresh("cars/Testbed", CarWithEngineSound(c.sound).dump());
        ASSERT_NE(car, nullptr) << testing::PrintToString(engine::Log::Messages());
        // The same three fields are checked in every case: the rejected one must fall back to its
        // default, and the others must not be disturbed by it. For the misspelt name, the 6 must
        // not end up in cylinders.
        EXPECT_EQ(car->engineSound.cylinders, vehicle::EngineSoundSettings{}.cylinders);
        EXPECT_FLOAT_EQ(car->engineSound.exhaustHz, vehicle::EngineSoundSettings{}.exhaustHz);
        EXPECT_FLOAT_EQ(car->engineSound.exhaustRasp, vehicle::EngineSoundSettings{}.exhaustRasp);
        const auto warnings = engine::Log::Messages(engine::LogLevel::Warning);
        // Fatal on a mismatch, because the next line reads the first element and an empty list has
        // none.
        ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    }
}

}  // namespace
