/*
 * Checks when components hear their callbacks as objects are created, switched on and off, stepped
 * and destroyed. Recorder components append labelled entries to the fixture's journal, and a test
 * steps the runtime, then matches the whole journal, so a missing, extra or misplaced callback
 * fails it. Most tests therefore step once to get past creation and clear the journal before the
 * part they examine. Instance lookup and message sending are checked here too, because both depend
 * on which objects are active.
 */
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Instance.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using ::testing::ElementsAre;
using testing_support::Recorder;

class LifecycleTest : public testing_support::RuntimeFixture {
protected:
    // Frame callbacks stay out of the journal unless asked for, so tests about activation and
    // destruction can step frames and still match the journal exactly.
    Recorder& Record(engine::SceneObject& object, const std::string& label, bool frames = false) {
        auto& recorder = object.AddComponent<Recorder>(journal, label);
        recorder.recordFrames = frames;
        return recorder;
    }
};

/// Runs a callback from its OnFrame, once.
class FrameHook : public engine::Component {
public:
    std::function<void()> once;

protected:
    void OnFrame() override {
        // Emptying the member before the call makes the hook run once, and lets the callback set a
        // new one without destroying the function that is running.
        if (auto hook = std::exchange(once, nullptr)) hook();
    }
};

TEST_F(LifecycleTest, ObjectCreatedDuringAFrameStartsOnTheNextInTheStatedOrder) {
    auto& spawner = Create("spawner").AddComponent<FrameHook>();
    StepFrames(1);
    // Set only after the spawner has had its first frame, so the objects are made in the middle of
    // the next one. The captured locals are still alive when that step calls the hook.
    spawner.once = [&] {
        auto& object = Create("spawned");
        Record(object, "a", true);
        Record(object, "b", false);
        journal.push_back("spawned");
    };
    StepFrames(1);
    EXPECT_THAT(journal, ElementsAre("spawned"));  // nothing ran in the frame that created them

    journal.clear();
    StepFrames(1);
    // Creation for all, then enabling for all, then first frame, then the regular callbacks.
    EXPECT_THAT(journal, ElementsAre("a.create", "b.create", "a.enable", "b.enable", "a.first", "b.first",
                                     "a.fixed", "a.frame", "a.late"));
}

// Headless (every test above) nothing is drawn, so OnBeforeDraw never comes; on a drawn frame it comes last.
class DrawnLifecycleTest : public testing_support::RuntimeFixture {
protected:
    DrawnLifecycleTest() : RuntimeFixture(engine::RuntimeOptions{.headless = false}) {}
};

TEST_F(DrawnLifecycleTest, ADrawnFrameEndsWithTheWorkForThePicture) {
    Create("drawn").AddComponent<Recorder>(journal, "r");
    StepFrames(1);
    journal.clear();
    // The half step beyond two keeps rounding in the accumulated time from changing the number of
    // fixed steps.
    StepFrames(1, 2.5f / 60.0f);  // two fixed steps, one drawn frame
    EXPECT_THAT(journal, ElementsAre("r.fixed", "r.fixed", "r.frame", "r.late", "r.draw"));
}

TEST_F(LifecycleTest, HierarchyActivationRunsEnableAndDisableParentsFirst) {
    auto& root = Create("root");
    auto& child = root.CreateChild("child");
    auto& grandchild = child.CreateChild("grandchild");
    auto& switchedOff = root.CreateChild("switchedOff");
    Record(root, "root");
    Record(child, "child");
    Record(grandchild, "grandchild");
    Record(switchedOff, "off");
    switchedOff.SetActive(false);
    StepFrames(1);
    journal.clear();

    // The callbacks run inside SetActive, with no step needed. "off" is missing because its object
    // was inactive before the first step, so it was never enabled.
    root.SetActive(false);
    EXPECT_THAT(journal, ElementsAre("root.disable", "child.disable", "grandchild.disable"));
    EXPECT_FALSE(grandchild.ActiveInHierarchy());
    // Switching off a parent leaves the child's own flag alone; only the state worked out through
    // the hierarchy changes.
    EXPECT_TRUE(grandchild.ActiveSelf());

    journal.clear();
    child.SetActive(false);  // inside an inactive parent: nothing changes state
    EXPECT_TRUE(journal.empty());
    // The child's own flag is now off, so enabling stops at the root and the grandchild below it
    // stays inactive as well.
    root.SetActive(true);
    EXPECT_THAT(journal, ElementsAre("root.enable"));

    journal.clear();
    child.SetActive(true);
    EXPECT_THAT(journal, ElementsAre("child.enable", "grandchild.enable"));

    // A component that was never active is created on the first frame after its object becomes active.
    journal.clear();
    switchedOff.SetActive(true);
    EXPECT_TRUE(journal.empty());
    StepFrames(1);
    EXPECT_THAT(journal, ElementsAre("off.create", "off.enable", "off.first"));
}

TEST_F(LifecycleTest, DisabledComponentIsCreatedButNotStartedUntilEnabled) {
    auto& object = Create("object");
    auto& recorder = Record(object, "r", true);
    // Disabled before the first step: creation depends on the object being active, while enabling
    // and the first frame also wait for the component itself.
    recorder.SetEnabled(false);
    StepFrames(2);
    EXPECT_THAT(journal, ElementsAre("r.create"));
    journal.clear();
    recorder.SetEnabled(true);
    StepFrames(1);
    EXPECT_THAT(journal, ElementsAre("r.enable", "r.first", "r.fixed", "r.frame", "r.late"));
}

TEST_F(LifecycleTest, DestroyingAtFrameEndAfterADelayAndAtOnce) {
    auto& later = Create("later");
    auto& delayed = Create("delayed");
    auto& now = Create("now");
    auto& parent = Create("parent");
    Record(later, "later");
    Record(delayed, "delayed");
    Record(now, "now");
    Record(parent, "parent");
    Record(parent.CreateChild("child"), "child");
    StepFrames(1);
    journal.clear();

    // The references dangle once their objects are destroyed, so later checks go through handles,
    // which can tell that their target is gone.
    engine::Handle<engine::SceneObject> laterHandle(later), delayedHandle(delayed), nowHandle(now);
    engine::Handle<engine::SceneObject> childHandle(*parent.FindChild("child"));

    runtime.DestroyNow(now);
    EXPECT_THAT(journal, ElementsAre("now.disable", "now.destroy"));
    EXPECT_FALSE(nowHandle.Alive());

    journal.clear();
    runtime.Destroy(later);
    runtime.Destroy(delayed, 0.5f);
    EXPECT_TRUE(laterHandle.Alive());  // still there for the rest of this frame
    StepFrames(1);
    EXPECT_THAT(journal, ElementsAre("later.disable", "later.destroy"));
    EXPECT_FALSE(laterHandle.Alive());
    EXPECT_TRUE(delayedHandle.Alive());
    // Half a second is 30 frames of 1/60 s. After 1 + 28 = 29 frames the object must still live,
    // and after 31 it must be gone; the 30th is left unchecked because rounding could tip it
    // either way.
    StepFrames(28);
    EXPECT_TRUE(delayedHandle.Alive());
    StepFrames(2);
    EXPECT_FALSE(delayedHandle.Alive());

    journal.clear();
    runtime.DestroyNow(parent);
    // The whole tree is disabled before the first destroy callback, with parents ahead of children
    // in both passes.
    EXPECT_THAT(journal, ElementsAre("parent.disable", "child.disable", "parent.destroy", "child.destroy"));
    EXPECT_FALSE(childHandle.Alive());
    EXPECT_EQ(childHandle.Get(), nullptr);
}

TEST_F(LifecycleTest, ComponentDestroyedBeforeItWasCreatedHearsNothing) {
    auto& object = Create("object");
    engine::Handle<Recorder> destroyedNow(Record(object, "now"));
    // No frame has been stepped, so the component was never created, and the disable and destroy
    // callbacks that would pair with creation are left out too.
    runtime.DestroyNow(*destroyedNow);

    // Added during a frame and destroyed at its end: it never reaches its creation step.
    auto& hook = object.AddComponent<FrameHook>();
    engine::Handle<Recorder> destroyedLater;
    hook.once = [&] {
        destroyedLater = Record(object, "later");
        runtime.Destroy(*destroyedLater);
    };
    // The first step runs the hook and removes the new component at its end; the other two would
    // show any callback that still came late.
    StepFrames(3);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(destroyedNow.Alive());
    EXPECT_FALSE(destroyedLater.Alive());
    // Only the FrameHook is left of the three components added.
    EXPECT_EQ(object.ComponentCount(), 1u);
}

class Singleton : public engine::Component {
public:
    static Singleton* Instance() { return instance.Get(); }
    // One static object serves the whole process, but each runtime keeps its own cached instance
    // behind it.
    static inline engine::InstanceCache<Singleton> instance;
};

TEST_F(LifecycleTest, InstanceFindsTheNextOneAfterTheCachedOneIsDestroyed) {
    auto& first = Create("first");
    first.AddComponent<Singleton>();
    auto& hidden = Create("hidden");
    hidden.AddComponent<Singleton>();
    hidden.SetActive(false);
    StepFrames(1);

    Singleton* found = Singleton::Instance();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(&found->Object(), &first);

    runtime.DestroyNow(first);
    EXPECT_EQ(Singleton::Instance(), nullptr);  // the other one is on an inactive object

    // Activation alone makes the component findable. No frame is stepped here, so the search does
    // not wait for its creation callback.
    hidden.SetActive(true);
    ASSERT_NE(Singleton::Instance(), nullptr);
    EXPECT_EQ(&Singleton::Instance()->Object(), &hidden);
}

TEST_F(LifecycleTest, FixedStepsFollowScaledTime) {
    auto& object = Create("object");
    Record(object, "r", true);
    StepFrames(1);
    journal.clear();

    StepFrames(1, 1.0f / 30.0f);  // a slow frame catches up with two physics steps
    EXPECT_THAT(journal, ElementsAre("r.fixed", "r.fixed", "r.frame", "r.late"));

    journal.clear();
    // At scale zero no time builds up for fixed steps, so "r.fixed" is absent, while the frame and
    // late callbacks still come with a delta of zero.
    engine::Time::SetScale(0.0f);
    StepFrames(1);
    EXPECT_THAT(journal, ElementsAre("r.frame", "r.late"));
    EXPECT_EQ(engine::Time::Delta(), 0.0f);
    EXPECT_FLOAT_EQ(engine::Time::UnscaledDelta(), kFrame);
}

class MessageReceiver : public engine::Component {
public:
    // The handler keeps a reference to the caller's counter, so no message may be sent once that
    // counter is gone.
    explicit MessageReceiver(int& count) {
        DeclareMessage("Honk", [&count] { ++count; });
    }
};

TEST_F(LifecycleTest, MessagesReachEveryDeclaringComponentOfTheActiveTree) {
    int count = 0;
    auto& root = Create("root");
    root.AddComponent<MessageReceiver>(count);
    root.CreateChild("child").AddComponent<MessageReceiver>(count);
    auto& off = root.CreateChild("off");
    off.AddComponent<MessageReceiver>(count);
    off.SetActive(false);
    root.AddComponent<Recorder>(journal, "deaf");  // declares no handler: ignored

    root.SendMessage("Honk");
    // Root and child count one each; the receiver on the inactive object is skipped.
    EXPECT_EQ(count, 2);
    root.SendMessage("Beep");
    EXPECT_EQ(count, 2);
}

}  // namespace
