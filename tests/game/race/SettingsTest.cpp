/*
 * Checks how the scoring settings are read from JSON by writing a small file to a temporary folder
 * and loading it through the resource system. The tests cover defaults for left-out fields, the
 * reading of given ones and the refusal of bad ones with a warning. Resource root and loaded
 * resources are shared by the whole process, so the fixture swaps them in before each test and
 * puts the root back afterwards.
 */
#include "game/race/Settings.h"

#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using game::Settings;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousRoot = engine::Resources::Root();
        engine::Resources::SetRoot(dir.Path());
        // Drops anything loaded under the old root, so a Settings kept from another test cannot
        // answer for the temporary file.
        engine::Resources::UnloadAll();
    }
    // Unloads before the root goes back, so nothing read from the temporary folder is left for
    // later tests.
    void TearDown() override {
        engine::Resources::UnloadAll();
        engine::Resources::SetRoot(previousRoot);
    }
    // Writes the text as the Settings resource and loads it anew, giving null when it is refused.
    // Unloading comes first because the name is the same on each call and an earlier result could
    // be returned instead.
    std::shared_ptr<const Settings> LoadFresh(const std::string& text) {
        engine::Resources::UnloadAll();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before Load opens it.
        std::ofstream(dir / "Settings.json") << text;
        return engine::Resources::Load<Settings>("Settings");
    }

    testing_support::TempDir dir;
    testing_support::LogCapture log;
    std::filesystem::path previousRoot;
};

TEST_F(SettingsTest, LeftOutFieldsKeepTheClassDefaults) {
    const auto settings = LoadFresh(R"({"type": "Settings"})");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->driftPointsMP, 1);
    EXPECT_FLOAT_EQ(settings->driftTime, 3.0f);
    EXPECT_TRUE(settings->resetDriftPointsAfterCollision);
    EXPECT_FLOAT_EQ(settings->minimumCollision, 5.0f);
    EXPECT_EQ(settings->countingPointsAudioClip, "");
    EXPECT_EQ(settings->labelSlideAudioClip, "");
    EXPECT_TRUE(settings->crashedAudioClips.empty());

    // One given field must not disturb the others: driftPointsMP still has its default of 1.
    const auto partial = LoadFresh(R"({"type": "Settings", "driftTime": 1.25, "crashedAudioClips": ["crash/9"]})");
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->driftPointsMP, 1);
    EXPECT_FLOAT_EQ(partial->driftTime, 1.25f);
    EXPECT_EQ(partial->crashedAudioClips, std::vector<std::string>{"crash/9"});
}

// Each value differs from its default, such as 7.5 against 5 for minimumCollision, so a field that
// was skipped would show.
TEST_F(SettingsTest, ReadsEveryField) {
    const auto settings = LoadFresh(R"({"type": "Settings", "driftPointsMP": 250, "driftTime": 2.5,
        "resetDriftPointsAfterCollision": false, "minimumCollision": 7.5,
        "countingPointsAudioClip": "ui/tick", "labelSlideAudioClip": "ui/whoosh",
        "crashedAudioClips": ["crash/a", "crash/b"]})");
    ASSERT_NE(settings, nullptr) << testing::PrintToString(engine::Log::Messages());
    EXPECT_EQ(settings->driftPointsMP, 250);
    EXPECT_FLOAT_EQ(settings->driftTime, 2.5f);
    EXPECT_FALSE(settings->resetDriftPointsAfterCollision);
    EXPECT_FLOAT_EQ(settings->minimumCollision, 7.5f);
    EXPECT_EQ(settings->countingPointsAudioClip, "ui/tick");
    EXPECT_EQ(settings->labelSlideAudioClip, "ui/whoosh");
    EXPECT_EQ(settings->crashedAudioClips, (std::vector<std::string>{"crash/a", "crash/b"}));
}

// One bad field refuses the whole resource; there is no fallback to that field's default. The row
// with 1e60 is valid JSON but beyond the range of a float, about 3.4e38, and is reported like a
// wrong type.
TEST_F(SettingsTest, WrongTypesAndUnusableValuesFailToLoad) {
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
        {R"("crashedAudioClips": "crash/1")", "crashedAudioClips must be an array of sound names"},
        {R"("crashedAudioClips": ["crash/1", 2])", "crashedAudioClips must be an array of sound names"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // Clears the warnings of the previous row, so the count below belongs to this one.
        engine::Log::ClearMemory();
        // Completes the fragment to a full object, for example {"type": "Settings", "driftTime":
        // 0}.
        EXPECT_EQ(LoadFresh(std::string(R"({"type": "Settings", )") + c.fields + "}"), nullptr);
        const auto warnings = engine::Log::Messages(engine::LogLevel::Warning);
        // Stops here on any other count, since the checks below read the first warning.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("Resource Settings is malformed: "), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    }
}

}  // namespace
