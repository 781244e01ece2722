#include "kits/vehicle/AutopilotSettings.h"

#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "tests/support/ResourceFixture.h"

namespace {

using nlohmann::json;
using vehicle::AutopilotSettings;

json ShippedFile() { return json::parse(std::ifstream(CS_TEST_RESOURCES "/Autopilot.json")); }

class AutopilotSettingsTest : public testing_support::ResourceFixture {
protected:
    /// Loads `file` as the asset "Autopilot" twice, the way every autopilot asks for it, and returns the warnings.
    std::vector<std::string> WarningsLoading(const json& file, std::shared_ptr<const AutopilotSettings>& loaded) {
        engine::Resources::UnloadAll();
        Write("Autopilot", file.dump(2));
        engine::Log::ClearMemory();
        loaded = AutopilotSettings::Load("Autopilot");
        EXPECT_EQ(AutopilotSettings::Load("Autopilot"), loaded) << "loaded once";
        return engine::Log::Messages(engine::LogLevel::Warning);
    }
};

TEST_F(AutopilotSettingsTest, TheShippedFileHoldsEveryValueAndAMissingFileGivesTheDefaults) {
    std::shared_ptr<const AutopilotSettings> shipped;
    EXPECT_EQ(WarningsLoading(ShippedFile(), shipped), std::vector<std::string>{});
    ASSERT_NE(shipped, nullptr);

    const auto none = AutopilotSettings::Load("NoSuchSettings");
    ASSERT_NE(none, nullptr) << "an autopilot always has settings to drive by";
    EXPECT_EQ(none->hold.maxTime, AutopilotSettings{}.hold.maxTime);
}

TEST_F(AutopilotSettingsTest, ABadValueKeepsItsDefaultWithOneWarningNamingTheFileAndTheField) {
    struct Case {
        const char* why;
        std::function<void(json&)> edit;
        std::function<float(const AutopilotSettings&)> value;  // the value the edit spoils
        const char* warning;                                   // expected part of the one warning
    };
    const auto maxTime = [](const AutopilotSettings& s) { return s.hold.maxTime; };
    const Case cases[] = {
        {"left out", [](json& f) { f["hold"].erase("maxTime"); }, maxTime, "hold.maxTime is missing; using 8"},
        {"too long", [](json& f) { f["hold"]["maxTime"] = 90; }, maxTime,
         "hold.maxTime must be within 0.5..60, got 90"},
        {"a text", [](json& f) { f["hold"]["maxTime"] = "eight"; }, maxTime, "hold.maxTime must be a number"},
        {"true", [](json& f) { f["hold"]["maxTime"] = true; }, maxTime, "hold.maxTime must be a number"},
        {"beyond a float", [](json& f) { f["hold"]["maxTime"] = 1e300; }, maxTime, "hold.maxTime is out of range"},
        // Reading the line's speeds at steps of 0 would never end.
        {"no step", [](json& f) { f["speed"]["readStep"] = 0; },
         [](const AutopilotSettings& s) { return s.speed.readStep; }, "speed.readStep must be within"},
        // A drift radius past the straight one would end every drift as it began.
        {"radius too wide", [](json& f) { f["drift"]["bendRadius"] = 150; },
         [](const AutopilotSettings& s) { return s.drift.bendRadius; }, "drift.bendRadius must be within 5..100"},
        // A spoilt or missing section is one warning, not one per value.
        {"section not an object", [](json& f) { f["exit"] = 3; },
         [](const AutopilotSettings& s) { return s.exit.regripTime; }, "exit must be an object"},
        {"section left out", [](json& f) { f.erase("recovery"); },
         [](const AutopilotSettings& s) { return s.recovery.parkSpeed; }, "recovery is missing"},
    };
    const AutopilotSettings defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        json file = ShippedFile();
        file["steering"]["lookAheadMax"] = 31;  // a sound value off its default: the rest of the file is still read
        c.edit(file);
        std::shared_ptr<const AutopilotSettings> loaded;
        const auto warnings = WarningsLoading(file, loaded);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(c.value(*loaded), c.value(defaults));
        EXPECT_EQ(loaded->steering.lookAheadMax, 31.0f);
        ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("Autopilot.json"), std::string::npos) << warnings[0];
    }
}

}  // namespace
