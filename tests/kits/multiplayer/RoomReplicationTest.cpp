// The room's race traffic on its own, fed the server's messages by hand: what waits for a scene and what is
// dropped while it waits, view ids, who may destroy and stream which object, and messages for unknown objects.

#include "kits/multiplayer/RoomReplication.h"

#include <gtest/gtest.h>

#include "RoomTestKit.h"
#include "engine/core/Log.h"
#include "tests/support/LogCapture.h"

namespace multiplayer {
namespace {

// Feeds server messages straight into one RoomReplication and checks what comes out on both sides.
// Receive takes what the server would send, messages going the other way collect in `sent`, and
// the game's callbacks are written to the journal as lines, so comparing its lines checks their
// order as well as their content. The clock is a plain number that a test sets before a call. A
// test enters a room first, because outside one messages are dropped and nothing can be created.
class RoomReplicationTest : public ::testing::Test {
protected:
    // The owner and the view id are given separately, so a test can pair them freely. A level of
    // -1 ties the message to no scene, so it is acted on at once instead of being held.
    static ObjectInstantiated Made(std::int32_t owner, std::int32_t viewId, std::int32_t level = -1) {
        return {owner, {viewId, "NetworkedCars/Vireo", {0, 0, 0}, engine::Quat(1, 0, 0, 0), level}};
    }
    static EventRaised Raised(std::int32_t sender, std::uint8_t code, std::int32_t level = -1) {
        return {sender, {code, level, {}}};
    }
    static CarStateRelayed Relayed(std::int32_t sender, std::int32_t viewId) {
        CarState state;
        state.viewId = viewId;
        return {sender, state};
    }
    const NetworkedObject* Make() {
        return replication.Instantiate("NetworkedCars/Vireo", {}, engine::Quat(1, 0, 0, 0));
    }
    /// The state as it went out, after the replication stamped it.
    std::optional<CarState> Streamed(std::int32_t viewId) {
        CarState state;
        state.viewId = viewId;
        // A refused state returns here, before sent.back() is read, since nothing may have been
        // sent yet.
        if (!replication.SendCarState(state)) return std::nullopt;
        return std::get<multiplayer::SendCarState>(sent.back()).state;
    }

    testing_support::LogCapture log;
    std::vector<ClientMessage> sent;
    std::uint64_t nowMs = 0;
    testing::CallbackJournal journal;
    ServerFaultLog faults;
    // The sender reports success each time, so a refusal seen in these tests comes from the
    // replication's own rules. What the lambdas and the constructor use is declared above this
    // member, so it exists before the replication is built and outlives it.
    RoomReplication replication{[this](const ClientMessage& message) {
                                    sent.push_back(message);
                                    return true;
                                },
                                [this] { return nowMs; }, journal, faults};
};

TEST_F(RoomReplicationTest, MessagesForAnotherSceneWaitForItUnlessTheyAreOverturnedMeanwhile) {
    replication.EnterRoom(2);
    replication.Receive(Made(1, 1001, 4));
    replication.Receive(Raised(1, 7, 4));
    replication.Receive(Made(1, 1002, 4));
    replication.Receive(Made(1, 1003, 5));
    replication.Receive(Raised(1, 8));  // for any scene: never waits
    replication.Receive(Relayed(1, 1001));
    EXPECT_EQ(journal.lines, std::vector<std::string>{"event 8 from 1"});
    EXPECT_TRUE(journal.carStates.empty()) << "a state for a held object has nothing to move";

    // Object 1002 is still held for scene 4, so its destruction cancels the waiting creation.
    // Neither a spawn nor a removal of it reaches the journal.
    replication.Receive(ObjectDestroyed{1002});
    replication.RoomSceneChanged(4);  // the master moved on: scene 5 will not come
    replication.SceneLoaded(3);
    EXPECT_EQ(journal.lines.size(), 1u) << "what waits for scene 4 waits on through another scene";
    replication.SceneLoaded(4);
    // Held messages come out in the order they arrived: 1001 first, then event 7, with the
    // cancelled 1002 gone from between them.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"event 8 from 1", "spawned 1001", "event 7 from 1"}));
    replication.SceneLoaded(5);
    EXPECT_EQ(journal.lines.size(), 3u);
    EXPECT_EQ(replication.FindObject(1002), nullptr);
    EXPECT_EQ(replication.FindObject(1003), nullptr);
}

TEST_F(RoomReplicationTest, AGameThatNeverLoadsItsSceneKeepsOnlyTheNewestHeldMessages) {
    replication.EnterRoom(2);
    // One more than the limit, so exactly one message has to go. Senders count from 0, which makes
    // sender 0 the oldest and leaves 1 to arrived - 1 in the journal.
    const int arrived = static_cast<int>(RoomReplication::kMaxHeldMessages) + 1;
    for (int sender = 0; sender < arrived; ++sender) replication.Receive(Raised(sender, 1, 9));
    EXPECT_TRUE(engine::Log::Contains("too many messages waiting for a scene to load; the oldest was dropped"));
    replication.SceneLoaded(9);
    ASSERT_EQ(journal.events.size(), RoomReplication::kMaxHeldMessages);
    EXPECT_EQ(journal.events.front().sender, 1);
    EXPECT_EQ(journal.events.back().sender, arrived - 1);
}

TEST_F(RoomReplicationTest, ViewIdsComeFromTheActorsBlockSkipThoseInUseAndStartOverInTheNextRoom) {
    replication.EnterRoom(3);
    replication.SceneLoaded(6);
    const NetworkedObject* first = Make();
    ASSERT_NE(first, nullptr);
    // An id is the actor number times the block size plus a running number that starts at 1, so
    // actor 3 begins at 3001. The block's 0 is not handed out, which leaves 999 usable ids.
    EXPECT_EQ(first->viewId, 3001);
    EXPECT_TRUE(first->isMine);
    const auto& announced = std::get<multiplayer::Instantiate>(sent.back());
    EXPECT_EQ(announced.viewId, 3001);
    EXPECT_EQ(announced.level, 6) << "receivers hold it until they are in this scene";

    // Each object is destroyed as soon as it is made, so the running number climbs from 3002 to
    // 3999 while 3001 stays the one id in use.
    for (int i = 0; i < kViewIdsPerActor - 2; ++i) replication.DestroyNetworked(Make()->viewId);
    EXPECT_EQ(std::get<DestroyObject>(sent.back()).viewId, 3999);
    EXPECT_EQ(Make()->viewId, 3002) << "after the running number wrapped, 3001 is still in use";

    while (replication.Objects().size() < static_cast<std::size_t>(kViewIdsPerActor - 1)) ASSERT_NE(Make(), nullptr);
    const std::size_t sentBefore = sent.size();
    // With all 999 ids taken the search has to end with null, and nothing may be announced for an
    // object that was not made.
    EXPECT_EQ(Make(), nullptr) << "every id of the block is in use";
    EXPECT_EQ(sent.size(), sentBefore);

    replication.LeaveRoom();
    EXPECT_TRUE(replication.Objects().empty());
    replication.EnterRoom(3);
    // Leaving empties the object list and entering restarts the running number, so the same actor
    // gets its first id again.
    EXPECT_EQ(Make()->viewId, 3001);
}

TEST_F(RoomReplicationTest, OnlyOwnObjectsAreDestroyedOrStreamedAndEachCountsItsOwnStates) {
    replication.EnterRoom(2);
    replication.Receive(Made(1, 1001));
    // Ownership follows the owner in the message compared with the actor given to EnterRoom, not
    // who created the object here. Owner 2 is the local actor, so 2001 may be streamed and
    // destroyed.
    replication.Receive(Made(2, 2001));  // this player's own, handed back on rejoining
    ASSERT_TRUE(replication.FindObject(2001)->isMine);
    EXPECT_FALSE(replication.FindObject(1001)->isMine);

    EXPECT_FALSE(replication.DestroyNetworked(1001));
    EXPECT_FALSE(replication.DestroyNetworked(4242));
    EXPECT_FALSE(Streamed(1001));
    EXPECT_FALSE(Streamed(4242));
    EXPECT_TRUE(sent.empty());

    nowMs = 5000;
    EXPECT_EQ(Streamed(2001)->sequence, 1u);
    nowMs = 5050;
    // The sequence counts per object and the time is the clock at sending: the second state of
    // 2001 carries 2 and 5050, while the first of 2002 starts again at 1.
    const CarState second = *Streamed(2001);
    EXPECT_EQ(second.sequence, 2u);
    EXPECT_EQ(second.sendTimeMs, 5050u);
    EXPECT_EQ(Make()->viewId, 2002) << "the handed-back 2001 is taken";
    EXPECT_EQ(Streamed(2002)->sequence, 1u);

    EXPECT_TRUE(replication.DestroyNetworked(2001));
    EXPECT_EQ(std::get<DestroyObject>(sent.back()).viewId, 2001);
    EXPECT_TRUE(journal.Has("removed 2001"));
    // Destroying 2001 frees its id, but the running number moves on from 2002 to 2003 and would
    // come back to 2001 only after wrapping.
    EXPECT_EQ(Make()->viewId, 2003);

    replication.LeaveRoom();
    replication.EnterRoom(2);
    ASSERT_EQ(Make()->viewId, 2001);
    EXPECT_EQ(Streamed(2001)->sequence, 1u) << "a new object under an old id counts from the start";
}

TEST_F(RoomReplicationTest, OnlyKnownObjectsAreRemovedAndNothingHappensOutsideARoom) {
    std::vector<std::int32_t> removed;
    replication.SetObjectRemover([&](const NetworkedObject& object) { removed.push_back(object.viewId); });
    // What arrives before EnterRoom is dropped, not kept for later: 2001 has to be sent again
    // below, and the journal shows it spawned once.
    replication.Receive(Made(2, 2001));
    replication.Receive(Raised(2, 7));
    EXPECT_TRUE(journal.lines.empty()) << "no room entered yet";
    EXPECT_EQ(Make(), nullptr);
    EXPECT_FALSE(replication.RaiseEvent(7, {}, false));

    replication.EnterRoom(1);
    replication.Receive(Made(2, 2001));
    replication.Receive(Made(3, 3001));
    replication.Receive(ObjectDestroyed{9999});
    replication.Receive(Relayed(2, 9999));
    replication.Receive(Relayed(2, 2001));
    EXPECT_TRUE(removed.empty());
    // Of the two states from actor 2, the one for the unknown 9999 is dropped and the one for 2001
    // goes through, paired with its sender.
    ASSERT_EQ(journal.carStates.size(), 1u);
    EXPECT_EQ(journal.carStates[0].first, 2);

    replication.Receive(ObjectDestroyed{2001});
    EXPECT_EQ(removed, std::vector<std::int32_t>{2001});
    // Leaving removes the objects still there through the same remover and callback as a
    // destruction by the server. 2001 is already gone, so only 3001 is added.
    replication.LeaveRoom();
    EXPECT_EQ(removed, (std::vector<std::int32_t>{2001, 3001}));
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"spawned 2001", "spawned 3001", "removed 2001", "removed 3001"}));
    replication.Receive(Relayed(3, 3001));
    EXPECT_EQ(journal.carStates.size(), 1u);
}


TEST_F(RoomReplicationTest, AnObjectKeepsItsFirstShowingAndTakesStatesFromItsOwnerOnly) {
    replication.EnterRoom(1);
    replication.Receive(Made(2, 2002, 5));  // waits for scene 5
    replication.Receive(Made(2, 2001));
    replication.Receive(Made(2, 2002));
    // A second creation under 2001 with another path is refused, so the first object keeps its
    // path. This is the first of the two ViewIdTaken faults.
    replication.Receive({2, {2001, "NetworkedCars/Kestrel", {}, engine::Quat(1, 0, 0, 0), -1}});
    // Actor 3 sends a state for an object of actor 2. It is counted as a foreign view id and does
    // not reach the callbacks.
    replication.Receive(Relayed(3, 2001));
    // The creation held since the start is released now, but 2002 was made in the meantime. It
    // counts as the second ViewIdTaken and causes no second spawn.
    replication.SceneLoaded(5);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"spawned 2001", "spawned 2002"}));
    EXPECT_EQ(replication.FindObject(2001)->path, "NetworkedCars/Vireo");
    EXPECT_EQ(replication.FindObject(2002)->level, -1) << "the one that waited found its id taken";
    EXPECT_EQ(faults.Count(ServerFault::ViewIdTaken), 2);
    EXPECT_TRUE(journal.carStates.empty());
    EXPECT_EQ(faults.Count(ServerFault::ForeignViewId), 1);
}

}  // namespace
}  // namespace multiplayer
