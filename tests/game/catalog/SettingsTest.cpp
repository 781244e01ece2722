/*
 * Checks the scoring settings from three sides: JSON text that sets some fields, the class
 * defaults against the shipped asset, and values that must be refused. The accepted cases build an
 * expected record by applying the same change to a default-constructed Settings, then compare all
 * listed values at once through Values. The refused cases search the warning for both the resource
 * and the field at fault.
 */
#include "game/catalog/Settings.h"

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/support/ResourceFixture.h"

namespace {

using game::Settings;

class SettingsTest : public testing_support::AssetFixture<Settings> {};

/// Every value of a record, to compare two records whole.
auto Values(const Settings& s) {
    // The tuple holds references, so both records must outlive the comparison. A new field in
    // Settings has to be added here too, or the whole-record check passes over it. Floats compare
    // exactly, which works because 2.5, 7.5 and 1.25 have exact binary forms.
    return std::tie(s.driftPointsMP, s.driftTime, s.resetDriftPointsAfterCollision, s.minimumCollision,
                    s.countingPointsAudioClip, s.labelSlideAudioClip, s.crashedAudioClips);
}

// A file need not give every value: each key it writes lands in its own field, and whatever it leaves out keeps
// the class default, the value a race scores on without the asset.
TEST_F(SettingsTest, EachKeySetsItsOwnValueAndTheRestKeepTheClassDefaults) {
    struct Case {
        const char* fields;                  ///< beside the type
        std::function<void(Settings&)> set;  ///< what they change in a record of class defaults
    };
    const Case cases[] = {
        {"", [](Settings&) {}},
        {R"("driftPointsMP": 250)", [](Settings& s) { s.driftPointsMP = 250; }},
        {R"("driftTime": 2.5)", [](Settings& s) { s.driftTime = 2.5f; }},
        {R"("resetDriftPointsAfterCollision": false)", [](Settings& s) { s.resetDriftPointsAfterCollision = false; }},
        {R"("minimumCollision": 7.5)", [](Settings& s) { s.minimumCollision = 7.5f; }},
        {R"("countingPointsAudioClip": "ui/tick")", [](Settings& s) { s.countingPointsAudioClip = "ui/tick"; }},
        {R"("labelSlideAudioClip": "ui/whoosh")", [](Settings& s) { s.labelSlideAudioClip = "ui/whoosh"; }},
        {R"("crashedAudioClips": ["crash/a", "crash/b"])",
         [](Settings& s) { s.crashedAudioClips = {"crash/a", "crash/b"}; }},
        {R"("driftTime": 1.25, "crashedAudioClips": ["crash/9"])",
         [](Settings& s) {
             s.driftTime = 1.25f;
             s.crashedAudioClips = {"crash/9"};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // The comma is added only when there are fields, since JSON allows no trailing one: the
        // empty case becomes {"type": "Settings"} and tests a file that sets nothing.
        const std::string text = std::string(R"({"type": "Settings")") + (*c.fields ? ", " : "") + c.fields + "}";
        const auto loaded = LoadFresh(text);
        ASSERT_NE(loaded, nullptr) << testing::PrintToString(engine::Log::Messages());
        // Built anew for each case, so a change made by one case cannot carry over into the next.
        Settings expected;
        c.set(expected);
        EXPECT_EQ(Values(*loaded), Values(expected));
    }
}

// A race whose scoring asset is missing or broken scores on the class defaults; they must be the shipped tuning,
// or such a race quietly scores a fraction of its points.
class SettingsDefaults : public testing_support::ResourceFixture {
protected:
    SettingsDefaults() : ResourceFixture(CS_TEST_RESOURCES) {}
};

TEST_F(SettingsDefaults, AreTheShippedScoringValues) {
    const auto shipped = Settings::Instance();
    ASSERT_NE(shipped, nullptr);
    const Settings defaults;
    // These comparisons are exact, floats included, so a change to the shipped tuning must be made
    // in the class defaults as well.
    EXPECT_EQ(defaults.driftPointsMP, shipped->driftPointsMP);
    EXPECT_EQ(defaults.driftTime, shipped->driftTime);
    EXPECT_EQ(defaults.minimumCollision, shipped->minimumCollision);
    EXPECT_EQ(defaults.resetDriftPointsAfterCollision, shipped->resetDriftPointsAfterCollision);
}

TEST_F(SettingsTest, WrongTypesAndUnusableValuesFailToLoad) {
    // The cases cover both wrong types and values out of range. A driftTime of 1e60 is valid JSON
    // but far above the largest float, about 3.4e38, and is reported as not being a number. Zero
    // is refused for driftPointsMP and driftTime, whereas minimumCollision is refused here only
    // for being negative.
    struct Case {
        const char* fields;
        const char* warning;
    } cases[] = {
        {R"("driftPointsMP": 2.5)", "driftPointsMP must be a 32-bit whole number"},
        {R"("driftPointsMP": "300")", "driftPointsMP must be a 32-bit whole number"},
        {R"("driftPointsMP": true)", "driftPointsMP must be a 32-bit whole number"},
        {R"("driftPointsMP": 0)", "driftPointsMP must be at least 1"},
        {R"("driftPointsMP": -100)", "driftPointsMP must be at least 1"},
        {R"("driftTime": 0)", "driftTime must be above 0 s"},
        {R"("driftTime": -2)", "driftTime must be above 0 s"},
        {R"("driftTime": "3")", "driftTime must be a number"},
        {R"("driftTime": 1e60)", "driftTime must be a number"},
        {R"("minimumCollision": -1)", "minimumCollision must not be negative"},
        {R"("minimumCollision": false)", "minimumCollision must be a number"},
        {R"("resetDriftPointsAfterCollision": 1)", "resetDriftPointsAfterCollision must be true or false"},
        {R"("countingPointsAudioClip": 3)", "countingPointsAudioClip must be a sound name"},
        {R"("labelSlideAudioClip": ["ui/whoosh"])", "labelSlideAudioClip must be a sound name"},
        {R"("crashedAudioClips": "crash/1")", "crashedAudioClips must be an array of sound names"},
        {R"("crashedAudioClips": ["crash/1", 2])", "crashedAudioClips must be an array of sound names"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        const std::string warning = RefusalWarning(std::string(R"({"type": "Settings", )") + c.fields + "}");
        // The prefix and the detail are searched for separately, so a failure shows whether the
        // resource or the field was reported wrongly.
        EXPECT_NE(warning.find("Resource Settings is malformed: "), std::string::npos) << warning;
        EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
    }
}

}  // namespace
