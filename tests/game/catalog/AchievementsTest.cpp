#include "game/catalog/Achievements.h"

#include <array>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/support/ResourceFixture.h"

namespace {

using game::Achievement;
using game::Achievements;

class AchievementsTest : public testing_support::AssetFixture<Achievements> {};

/// The five texts of a record, name first, to compare two records whole.
std::array<std::string, 5> Texts(const Achievement& a) {
    return {a.achievementName, a.achievementIDGP, a.achievementOstrel, a.achievementVelmora, a.achievementSteam};
}

// Gameplay unlocks by index, so the file's order is the catalogue's; a record not yet authored shows the
// placeholders of a new record for every text it leaves out.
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
    EXPECT_EQ(Texts(list[0]), (std::array<std::string, 5>{"First", "gp.first", "o1", "v1", "S1"}));
    Achievement second;
    second.achievementName = "Second";
    EXPECT_EQ(Texts(list[1]), Texts(second));
    EXPECT_EQ(Texts(list[2]), Texts(Achievement{}));
    // The placeholders are there to be seen: the pop-up of an unauthored entry still reads as one.
    for (const std::string& text : Texts(list[2])) EXPECT_FALSE(text.empty());
}

TEST_F(AchievementsTest, TextThatIsNotATextFailsTheCatalogue) {
    EXPECT_EQ(LoadFresh(R"({"type": "Achievements", "achievement": [{}, {"achievementIDGP": 12}]})"), nullptr);
    EXPECT_TRUE(engine::Log::Contains(
        "Resource Achievements is malformed: achievement[1].achievementIDGP must be a text"));
    EXPECT_EQ(LoadFresh(R"({"type": "Achievements", "achievement": {"achievementName": "Lone"}})"), nullptr);
}

}  // namespace
