/*
 * These tests pin down how an event treats its handlers: which ones a raise calls, how they are
 * removed by id or by the end of a connection, and who may raise. A handler's effects are recorded
 * in local variables captured by reference, and the expectations compare those after each raise.
 * The ownership rules are checked at compile time with two concepts, so breaking them stops the
 * build instead of failing a test.
 */
#include "engine/core/Event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/RuntimeLocal.h"

namespace {

using ::testing::ElementsAre;

TEST(EventTest, RaiseUsesTheHandlerListAsItWasWhenItBegan) {
    engine::Event<int> event;
    std::vector<std::string> calls;
    // Both ids are declared ahead of the handlers because the first handler captures them by
    // reference. It reads second when it runs, by which time the later Add has filled it in.
    engine::HandlerId second;
    engine::HandlerId added;
    event.Add([&](int value) {
        calls.push_back("first " + std::to_string(value));
        event.Remove(second);  // removed during the raise: still called this time
        added = event.Add([&](int v) { calls.push_back("added " + std::to_string(v)); });
    });
    second = event.Add([&](int value) { calls.push_back("second " + std::to_string(value)); });

    event.Raise(1);
    EXPECT_THAT(calls, ElementsAre("first 1", "second 1"));

    calls.clear();
    event.Remove(added);  // the first raise's addition; the second raise adds one more
    event.Raise(2);
    EXPECT_THAT(calls, ElementsAre("first 2"));
    // The two left are the first handler and the one the second raise added. The second raise's
    // Remove(second) found nothing left to remove.
    EXPECT_EQ(event.HandlerCount(), 2u);
}

TEST(EventTest, HandlersAreRemovedByTheIdentityTheyWereAddedWith) {
    engine::Event<> event;
    int a = 0;
    int b = 0;
    // Closures from this lambda share one type, and the two made for a also share their counter,
    // so only the id tells them apart. Removing one must leave the other, which is why a ends at 1
    // and not 0 or 2.
    const auto sameLambda = [](int& counter) { return [&counter] { ++counter; }; };
    const engine::HandlerId first = event.Add(sameLambda(a));
    event.Add(sameLambda(a));
    event.Add(sameLambda(b));
    EXPECT_TRUE(event.Remove(first));
    EXPECT_FALSE(event.Remove(first));
    event.Raise();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

TEST(EventTest, ConnectionUnsubscribesWhenItEndsEvenAfterTheEventIsGone) {
    int calls = 0;
    engine::Event<> event;
    {
        engine::Connection connection = event.Connect([&] { ++calls; });
        EXPECT_TRUE(event.HasHandlers());
        event.Raise();
    }
    EXPECT_FALSE(event.HasHandlers());
    event.Raise();
    EXPECT_EQ(calls, 1);

    engine::Connection outlives;
    {
        engine::Event<> shortLived;
        outlives = shortLived.Connect([&] { ++calls; });
    }
    EXPECT_FALSE(outlives.Connected());
    outlives.Disconnect();  // must not touch the destroyed event
}

/// Announces pings through an event of its own, as the game's components do.
class Pinger {
public:
    engine::OwnedEvent<Pinger, int> OnPing;

    void Ping(int value) const { OnPing.Raise(value); }
};

// Whether code outside the owner (here: this file) can raise the event, and subscribe to it.
template <class AnEvent>
concept RaisableFromOutside = requires(const AnEvent& event) { event.Raise(1); };
template <class AnEvent>
concept Subscribable = requires(AnEvent& event) {
    event.Connect([](int) {});
    event.Remove(event.Add([](int) {}));
    event.HasHandlers();
};

static_assert(RaisableFromOutside<engine::Event<int>>, "a plain event is raised by whoever holds it");
static_assert(!RaisableFromOutside<engine::OwnedEvent<Pinger, int>>, "only Pinger raises its event");
static_assert(!RaisableFromOutside<engine::RuntimeEvent<Pinger, int>>, "and its static one");
static_assert(Subscribable<engine::OwnedEvent<Pinger, int>> && Subscribable<engine::RuntimeEvent<Pinger, int>>);

TEST(EventTest, AnOwnedEventIsRaisedByItsOwnerForEverySubscriber) {
    Pinger pinger;
    std::vector<int> heard;
    engine::Connection first = pinger.OnPing.Connect([&](int value) { heard.push_back(value); });
    // Add hands back an id and not a Connection, so this handler stays after first disconnects:
    // raising 4 adds -4 alone.
    pinger.OnPing.Add([&](int value) { heard.push_back(-value); });
    pinger.Ping(3);
    EXPECT_THAT(heard, ElementsAre(3, -3));
    first.Disconnect();
    pinger.Ping(4);
    EXPECT_THAT(heard, ElementsAre(3, -3, -4));
}

}  // namespace
