// The names games agree on over the wire, pinned to the spellings the games already out there use.

#include "kits/multiplayer/ProtocolNames.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "kits/multiplayer/Protocol.h"

namespace multiplayer {
namespace {

// A row that fails means a game that can no longer race with the games out there. Change the name back, never the
// row; a name that truly has to change changes with kProtocolVersion, and then the row with it.
TEST(ProtocolNamesTest, EveryNameIsSpelledAsTheGamesOutThereSpellIt) {
    ASSERT_EQ(kProtocolVersion, 3) << "a new protocol version: check each row below against it";
    const struct {
        std::string_view declared;
        std::string_view spelled;
    } rows[] = {
        {kScoreKey, "score"},
        {kPlayerReadyKey, "IsPlayerReady"},
        {kPlayerLivesKey, "PlayerLives"},
        {kPlayerLoadedLevelKey, "PlayerLoadedLevel"},
        {kCarPaintKey, "CarPaint"},
        {kCarWheelKey, "CarWheel"},
        {kFinishPointsKey, "points"},
        {kNetworkedCarsFolder, "NetworkedCars/"},
    };
    std::set<std::string_view> distinct;
    for (const auto& row : rows) {
        EXPECT_EQ(row.declared, row.spelled);
        EXPECT_TRUE(distinct.insert(row.declared).second) << row.declared << " names two things";
    }
    EXPECT_EQ(kFinishEventCode, 1);
}

}  // namespace
}  // namespace multiplayer
