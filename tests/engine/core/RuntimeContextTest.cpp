// Each runtime owns its state: values reached through the process-wide facades stay apart between runtimes,
// systems leave their runtime when they go, and the current runtime comes back when a nested one goes.

#include "engine/core/RuntimeContext.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Instance.h"
#include "engine/core/Layers.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeLocal.h"
#include "engine/core/RuntimeSystem.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace {

engine::RuntimeLocal<std::vector<std::string>> notes;
/// The owner of a static event, as a game class declares one.
struct Pinger {
    static inline engine::RuntimeEvent<Pinger, int> pinged;
    static void Ping(int value) { pinged.Raise(value); }
};

/// A scene singleton of the test, found through its Instance cache.
class Singleton : public engine::Component {};
engine::InstanceCache<Singleton> singleton;

/// Counts the fixed steps it is driven through.
class CountingSystem : public engine::RuntimeSystem {
public:
    using RuntimeSystem::RuntimeSystem;
    void FixedStep(float) override { ++steps; }
    int steps = 0;
};

TEST(RuntimeContextTest, FacadesActOnTheCurrentRuntimeOnly) {
    engine::Runtime first;
    engine::Layers::Index("Road");
    notes->push_back("first");
    int heard = 0;
    engine::Connection listening = Pinger::pinged.Connect([&](int value) { heard += value; });
    engine::Time::SetScale(0.5f);

    engine::Runtime second;  // current from here on
    EXPECT_TRUE(notes->empty()) << "a new runtime starts with fresh values";
    EXPECT_EQ(engine::Layers::Index("Prop"), 1) << "layers are numbered per runtime, in the order it uses them";
    EXPECT_EQ(engine::Time::Scale(), 1.0f);
    Pinger::Ping(1);
    EXPECT_EQ(heard, 0) << "the first runtime's handlers do not hear the second's event";

    first.MakeCurrent();
    EXPECT_EQ(notes.Get(), std::vector<std::string>{"first"});
    EXPECT_EQ(engine::Layers::Index("Road"), 1);
    EXPECT_EQ(engine::Layers::Index("Prop"), 2);
    EXPECT_EQ(engine::Time::Scale(), 0.5f);
    Pinger::Ping(2);
    EXPECT_EQ(heard, 2);
}

TEST(RuntimeContextTest, EachRuntimeDrawsItsOwnRandomSequence) {
    engine::Runtime alone(engine::RuntimeOptions{.randomSeed = 9});
    std::vector<int> expected;
    for (int i = 0; i < 8; ++i) expected.push_back(engine::Random::Int(0, 1 << 30));

    engine::Runtime a(engine::RuntimeOptions{.randomSeed = 9});
    engine::Runtime b(engine::RuntimeOptions{.randomSeed = 9});
    std::vector<int> fromA;
    std::vector<int> fromB;
    for (int i = 0; i < 8; ++i) {
        a.MakeCurrent();
        fromA.push_back(engine::Random::Int(0, 1 << 30));
        b.MakeCurrent();
        fromB.push_back(engine::Random::Int(0, 1 << 30));
    }
    EXPECT_EQ(fromA, expected);
    EXPECT_EQ(fromB, expected);
}

TEST(RuntimeContextTest, ASystemDrivesOnlyItsRuntimeAndLeavesWhenItGoes) {
    engine::Runtime first;
    engine::Runtime second;
    auto system = std::make_unique<CountingSystem>(first);
    EXPECT_EQ(first.FindSystem<CountingSystem>(), system.get());
    EXPECT_EQ(second.FindSystem<CountingSystem>(), nullptr);
    first.Step(1.0f / 60.0f);
    second.Step(1.0f / 60.0f);
    EXPECT_EQ(system->steps, 1);

    system.reset();
    EXPECT_EQ(first.FindSystem<CountingSystem>(), nullptr);
    first.Step(1.0f / 60.0f);  // would reach the freed system if it had stayed

    // A system that outlives its runtime leaves nothing to undo.
    auto orphan = std::make_unique<engine::Runtime>();
    CountingSystem outliving(*orphan);
    orphan.reset();
}

TEST(RuntimeContextTest, TheCurrentRuntimeComesBackWhenANestedOneGoes) {
    engine::Runtime outer;
    {
        engine::Runtime inner;
        EXPECT_EQ(&engine::Runtime::Current(), &inner);
        {
            const engine::Runtime::Scope use(outer);
            EXPECT_EQ(&engine::Runtime::Current(), &outer);
        }
        EXPECT_EQ(&engine::Runtime::Current(), &inner);
    }
    EXPECT_EQ(&engine::Runtime::Current(), &outer);

    // Stepping makes a runtime current only while it steps.
    engine::Runtime other;
    outer.MakeCurrent();
    other.Step(1.0f / 60.0f);
    EXPECT_EQ(&engine::Runtime::Current(), &outer);
    EXPECT_EQ(engine::Time::FrameCount(), 0);
}

// Asking for a singleton the scene does not have searches again only once something could have appeared.
TEST(RuntimeContextTest, AnInstanceIsFoundOnceItsComponentIsAddedOrItsObjectActivated) {
    engine::Runtime runtime;
    EXPECT_EQ(singleton.Get(), nullptr);
    engine::SceneObject& holder = runtime.ActiveScene().CreateObject("Holder");
    holder.SetActive(false);
    auto& added = holder.AddComponent<Singleton>();
    EXPECT_EQ(singleton.Get(), nullptr) << "on an inactive object";
    const std::uint64_t version = runtime.StructureVersion();
    for (int i = 0; i < 3; ++i) runtime.Step(1.0f / 60.0f);
    EXPECT_EQ(singleton.Get(), nullptr);
    EXPECT_EQ(runtime.StructureVersion(), version) << "stepping frames changes nothing that a search could find";
    holder.SetActive(true);
    EXPECT_EQ(singleton.Get(), &added) << "found once its object is active";

    engine::Runtime other;  // each runtime caches its own
    EXPECT_EQ(singleton.Get(), nullptr);
    other.ActiveScene().CreateObject("Other").AddComponent<Singleton>();
    EXPECT_NE(singleton.Get(), nullptr) << "found once it is added";
}

}  // namespace
