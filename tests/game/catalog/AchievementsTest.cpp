#include "game/catalog/Achievements.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/support/ResourceFixture.h"

namespace {

using game::Achievement;
using game::Achievements;

class AchievementsTest : public testing_support::AssetFixture<Achievements> {};

TEST_F(AchievementsTest, NewRecordShowsTheFivePlaceholderTexts) {
    const Achievement fresh;
    EXPECT_EQ(fresh.achievementName, "Achievement Name");
    EXPECT_EQ(fresh.achievementIDGP, "Achievement ID GP");
    EXPECT_EQ(fresh.achievementOstrel, "Achievement Ostrel");
    EXPECT_EQ(fresh.achievementVelmora, "Achievement Velmora");
    EXPECT_EQ(fresh.achievementSteam, "Achievement Steam");
}

TEST_F(AchievementsTest, EntriesKeepTheirOrderAndUnwrittenTextsKeepThePlaceholders) {
    const auto catalogue = LoadFresh(R"({"type": "Achievements", "achievement": [
        {"achievementName": "First", "achievementIDGP": "gp.first", "achievementOstrel": "o1",
         "achievementVelmora": "v1", "achievementSteam": "S1"},
        {"achievementName": "Second"},
        {}
    ]})");
    ASSERT_NE(catalogue, nullptr) << testing::PrintToString(engine::Log::Messages());
    const auto& list = catalogue->achievement;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].achievementName, "First");
    EXPECT_EQ(list[0].achievementIDGP, "gp.first");
    EXPECT_EQ(list[0].achievementOstrel, "o1");
    EXPECT_EQ(list[0].achievementVelmora, "v1");
    EXPECT_EQ(list[0].achievementSteam, "S1");
    EXPECT_EQ(list[1].achievementName, "Second");
    EXPECT_EQ(list[1].achievementIDGP, "Achievement ID GP");
    EXPECT_EQ(list[1].achievementSteam, "Achievement Steam");
    EXPECT_EQ(list[2].achievementName, "Achievement Name");
}

TEST_F(AchievementsTest, TextThatIsNotATextFailsTheCatalogue) {
    EXPECT_EQ(LoadFresh(R"({"type": "Achievements", "achievement": [{}, {"achievementIDGP": 12}]})"), nullptr);
    EXPECT_TRUE(engine::Log::Contains(
        "Resource Achievements is malformed: achievement[1].achievementIDGP must be a text"));
    EXPECT_EQ(LoadFresh(R"({"type": "Achievements", "achievement": {"achievementName": "Lone"}})"), nullptr);
}

}  // namespace
