// The room directory in a real Redis the test starts: another server's rooms are listed with their server, entries
// no server could have written are left out, a name is claimed once across servers even when two ask at the same
// moment, and a room's entry runs out with its time to live once nobody refreshes it.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "kits/redisrooms/RedisRoomDirectory.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RedisServerProcess.h"
#include "tests/support/RedisServerTest.h"

namespace {

using namespace multiplayer;
using namespace redisrooms;
using Clock = std::chrono::steady_clock;

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    for (const auto deadline = Clock::now() + limit; Clock::now() < deadline;) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

/// The outcome of the named claim, once settled; nothing when 5 s pass.
std::optional<bool> Settled(RoomDirectory& directory, const std::string& name) {
    std::optional<bool> outcome;
    Eventually([&] {
        for (const RoomDirectory::SettledClaim& settled : directory.TakeSettledClaims())
            if (settled.name == name) outcome = settled.claimed;
        return outcome.has_value();
    });
    return outcome;
}

class RedisRoomDirectoryTest : public testing_support::RedisServerTest {
protected:
    void Write(const std::string& name, const std::string& entry) {
        ASSERT_TRUE(redis->Command({"SET", "countersteer:room:" + name, entry, "PX", "60000"}));
        ASSERT_TRUE(redis->Command({"SADD", "countersteer:rooms", name}));
    }
};

TEST_F(RedisRoomDirectoryTest, ListsAnotherServersRoomsWithTheirServerAndLeavesOutWhatNoServerWrote) {
    Write("Far", "10.0.0.9:27016\n1\n1\n3\n8");
    Write("Junk", "nonsense");
    Write("Crowded", "10.0.0.9:27016\n1\n1\n9\n8");  // more players than places
    Write("Portless", "10.0.0.9:0\n1\n1\n1\n8");
    Write(std::string(40, 'x'), "10.0.0.9:27016\n1\n1\n1\n8");  // a name no lobby takes
    RedisRoomDirectory directory(address, {"127.0.0.1", 5000});
    ASSERT_TRUE(Eventually([&] { return directory.Find("Far").has_value(); }));
    EXPECT_EQ(*directory.Find("Far"), (RoomListing{"Far", true, true, false, 3, 8}));
    const auto server = directory.ServerOf("Far");
    ASSERT_TRUE(server);
    EXPECT_EQ(server->host, "10.0.0.9");
    EXPECT_EQ(server->port, 27016);
    EXPECT_EQ(directory.Listings().size(), 1u);
    EXPECT_EQ(directory.ClaimName("Far"), RoomDirectory::Claim::Taken);
}

TEST_F(RedisRoomDirectoryTest, TwoServersAskingForOneNameAtOnceGetItOnce) {
    RedisRoomDirectory first(address, {"127.0.0.1", 5001}), second(address, {"127.0.0.1", 5002});
    ASSERT_EQ(first.ClaimName("Harbour"), RoomDirectory::Claim::Waiting);
    ASSERT_EQ(second.ClaimName("Harbour"), RoomDirectory::Claim::Waiting);
    const auto one = Settled(first, "Harbour"), two = Settled(second, "Harbour");
    ASSERT_TRUE(one && two);
    EXPECT_NE(*one, *two);
    RedisRoomDirectory& winner = *one ? first : second;
    RedisRoomDirectory& loser = *one ? second : first;
    // Claimed, the name is taken but shows in no lobby until its room is published.
    ASSERT_TRUE(Eventually([&] { return loser.Find("Harbour").has_value(); }));
    EXPECT_FALSE(loser.Find("Harbour")->visible);
    winner.Publish({"Harbour", true, true, false, 1, 4});
    EXPECT_TRUE(Eventually([&] { return loser.Find("Harbour") == RoomListing{"Harbour", true, true, false, 1, 4}; }));
    EXPECT_TRUE(loser.ServerOf("Harbour"));
    EXPECT_FALSE(winner.ServerOf("Harbour")) << "a server's own room is its own to host";
    // Given up, the name is free again for anyone.
    winner.Withdraw("Harbour");
    ASSERT_TRUE(Eventually([&] { return !loser.Find("Harbour"); }));
    ASSERT_EQ(loser.ClaimName("Harbour"), RoomDirectory::Claim::Waiting);
    EXPECT_EQ(Settled(loser, "Harbour"), true);
}

TEST_F(RedisRoomDirectoryTest, ARoomLivesWhileItsServerRefreshesItAndLeavesWithItsTimeToLiveAfter) {
    const DirectoryTimes quick{.roomTtlMs = 600, .heartbeatMs = 200, .readEveryMs = 50};
    RedisRoomDirectory watcher(address, {"127.0.0.1", 5003}, quick), host(address, {"127.0.0.1", 5004}, quick);
    ASSERT_EQ(host.ClaimName("Brief"), RoomDirectory::Claim::Waiting);
    ASSERT_EQ(Settled(host, "Brief"), true);
    host.Publish({"Brief", true, true, false, 1, 2});
    ASSERT_TRUE(Eventually([&] { return watcher.Find("Brief").has_value(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // past twice its time to live
    EXPECT_TRUE(watcher.Find("Brief"));
    // A server that stops refreshing (killed outright: it withdraws nothing) leaves an entry that runs out.
    Write("Stale", "10.0.0.9:27016\n1\n1\n1\n8");
    ASSERT_TRUE(redis->Command({"PEXPIRE", "countersteer:room:Stale", "300"}));
    ASSERT_TRUE(Eventually([&] { return watcher.Find("Stale").has_value(); }));
    ASSERT_TRUE(Eventually([&] { return !watcher.Find("Stale"); }));
    const auto names = redis->Command({"SMEMBERS", "countersteer:rooms"});
    ASSERT_TRUE(names);
    EXPECT_EQ(names->elements.size(), 1u) << "the run-out name stays in the set of rooms";
}

}  // namespace
