#include "game/catalog/Settings.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/support/ResourceFixture.h"

namespace {

using game::Settings;

class SettingsTest : public testing_support::AssetFixture<Settings> {};

TEST_F(SettingsTest, LeftOutFieldsKeepTheClassDefaults) {
    const auto settings = LoadFresh(R"({"type": "Settings"})");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->driftPointsMP, 300);
    EXPECT_FLOAT_EQ(settings->driftTime, 0.5f);
    EXPECT_TRUE(settings->resetDriftPointsAfterCollision);
    EXPECT_FLOAT_EQ(settings->minimumCollision, 6.0f);
    EXPECT_EQ(settings->countingPointsAudioClip, "");
    EXPECT_EQ(settings->labelSlideAudioClip, "");
    EXPECT_TRUE(settings->crashedAudioClips.empty());

    const auto partial = LoadFresh(R"({"type": "Settings", "driftTime": 1.25, "crashedAudioClips": ["crash/9"]})");
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->driftPointsMP, 300);
    EXPECT_FLOAT_EQ(partial->driftTime, 1.25f);
    EXPECT_EQ(partial->crashedAudioClips, std::vector<std::string>{"crash/9"});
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
    EXPECT_EQ(defaults.driftPointsMP, shipped->driftPointsMP);
    EXPECT_EQ(defaults.driftTime, shipped->driftTime);
    EXPECT_EQ(defaults.minimumCollision, shipped->minimumCollision);
    EXPECT_EQ(defaults.resetDriftPointsAfterCollision, shipped->resetDriftPointsAfterCollision);
}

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
        const std::string warning = RefusalWarning(std::string(R"({"type": "Settings", )") + c.fields + "}");
        EXPECT_NE(warning.find("Resource Settings is malformed: "), std::string::npos) << warning;
        EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
    }
}

}  // namespace
