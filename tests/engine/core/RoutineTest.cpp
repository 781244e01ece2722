/*
 * Checks how coroutines started on a component wait, nest, stop and fail. Worker's routines write
 * to its steps list, and the tests start them, step frames and compare the list with what should
 * have run by then. Starting runs a routine up to its first wait; after that it moves on only as
 * the runtime steps. RunningCount shows whether ended or stopped routines have really left the
 * scheduler.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using ::testing::ElementsAre;

/// Routines that write into a journal so tests see when each step ran.
class Worker : public engine::Component {
public:
    std::vector<std::string> steps;

    Worker() {
        // The name stands for a function that makes a new routine, so "Tick" can be started by
        // name again after an earlier one was stopped.
        DeclareRoutine("Tick", [this] { return Tick(); });
    }

    // The coroutine keeps its own copy of seconds but only a pointer to the worker, so it must not
    // be resumed after the worker is gone.
    engine::Routine WaitScaled(double seconds) {
        steps.push_back("start");
        co_await engine::WaitSeconds(seconds);
        steps.push_back("done");
    }
    engine::Routine WaitReal(double seconds) {
        co_await engine::WaitUnscaledSeconds(seconds);
        steps.push_back("done");
    }
    engine::Routine Tick() {
        // The loop has no end of its own; the wait in each round hands control back, and the
        // routine goes on until something stops it.
        while (true) {
            co_await engine::NextFrame();
            steps.push_back("tick");
        }
    }
    engine::Routine Inner() {
        steps.push_back("inner start");
        co_await engine::WaitSeconds(0.5);
        steps.push_back("inner end");
    }
    engine::Routine Outer() {
        steps.push_back("outer start");
        // Inner starts at once as part of this routine, which stays suspended until Inner ends.
        co_await Inner();
        steps.push_back("outer end");
    }
    engine::Routine Instant() {
        steps.push_back("instant");
        // Makes the function a coroutine although it never waits, which gives the test a routine
        // that ends while it is being started.
        co_return;
    }
    engine::Routine OuterOfInstant() {
        co_await Instant();
        steps.push_back("after instant");
    }
    engine::Routine Failing() {
        // Waiting a frame first makes the error come out of a runtime step instead of out of
        // StartRoutine.
        co_await engine::NextFrame();
        throw std::runtime_error("boom");
    }
};

class RoutineTest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        object = &Create("worker");
        worker = &object->AddComponent<Worker>();
        // Brings the worker through its creation and first frame, so the tests start routines on a
        // component that is already running.
        StepFrames(1);
    }
    engine::SceneObject* object = nullptr;
    Worker* worker = nullptr;
};

TEST_F(RoutineTest, ScaledWaitStandsStillAtTimeScaleZeroAndResumesAfter) {
    worker->StartRoutine(worker->WaitScaled(3.0));
    EXPECT_THAT(worker->steps, ElementsAre("start"));  // starting runs up to the first wait
    StepSeconds(2.0);
    engine::Time::SetScale(0.0f);
    StepSeconds(10.0);
    EXPECT_THAT(worker->steps, ElementsAre("start"));
    engine::Time::SetScale(1.0f);
    // 2.0 + 0.9 = 2.9 of the 3 scaled seconds have passed, since the ten at scale zero add
    // nothing; the last 0.1 completes the wait.
    StepSeconds(0.9);
    EXPECT_THAT(worker->steps, ElementsAre("start"));
    StepSeconds(0.1);
    EXPECT_THAT(worker->steps, ElementsAre("start", "done"));
    EXPECT_EQ(runtime.Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, UnscaledWaitRunsAtTimeScaleZero) {
    engine::Time::SetScale(0.0f);
    worker->StartRoutine(worker->WaitReal(1.0));
    // One second is 60 frames, so after 59 the routine must still be waiting.
    StepFrames(59);
    EXPECT_TRUE(worker->steps.empty());
    StepFrames(1);
    EXPECT_THAT(worker->steps, ElementsAre("done"));
}

TEST_F(RoutineTest, ZeroSecondWaitAndNextFrameResumeOnTheFollowingFrame) {
    worker->StartRoutine(worker->WaitScaled(0.0));
    worker->StartRoutine("Tick");
    // Even a wait of zero seconds suspends, so "done" is not written during the start.
    EXPECT_THAT(worker->steps, ElementsAre("start"));
    StepFrames(1);
    EXPECT_THAT(worker->steps, ElementsAre("start", "done", "tick"));
    StepFrames(2);
    EXPECT_EQ(std::count(worker->steps.begin(), worker->steps.end(), "tick"), 3);
}

TEST_F(RoutineTest, NestedRoutineResumesItsParentWhenItEnds) {
    worker->StartRoutine(worker->Outer());
    EXPECT_THAT(worker->steps, ElementsAre("outer start", "inner start"));
    // Inner's end and the rest of Outer run in the same frame; the parent does not lose one by
    // being resumed.
    StepSeconds(0.5);
    EXPECT_THAT(worker->steps, ElementsAre("outer start", "inner start", "inner end", "outer end"));

    worker->steps.clear();
    worker->StartRoutine(worker->OuterOfInstant());
    EXPECT_THAT(worker->steps, ElementsAre("instant", "after instant"));
}

TEST_F(RoutineTest, RoutinesStopWithStopAllDeactivationAndDestruction) {
    worker->StartRoutine("Tick");
    worker->StartRoutine(worker->Outer());
    worker->StopAllRoutines();
    // A full second, twice Inner's wait, so a routine that had survived would have written
    // something.
    StepFrames(60);
    EXPECT_THAT(worker->steps, ElementsAre("outer start", "inner start"));
    EXPECT_EQ(runtime.Routines().RunningCount(), 0u);

    worker->StartRoutine("Tick");
    object->SetActive(false);
    // Activating the object again does not bring back routines that its deactivation stopped.
    object->SetActive(true);
    StepFrames(2);
    EXPECT_EQ(std::count(worker->steps.begin(), worker->steps.end(), "tick"), 0);

    worker->StartRoutine("Tick");
    runtime.DestroyNow(*object);
    // The worker pointer dangles from here on, so only the runtime is asked.
    StepFrames(2);
    EXPECT_EQ(runtime.Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, InactiveObjectsCannotStartRoutinesAndUnknownNamesAreLogged) {
    testing_support::LogCapture log;
    EXPECT_FALSE(worker->StartRoutine("NoSuchRoutine"));
    EXPECT_TRUE(engine::Log::Contains("No routine named NoSuchRoutine on worker"));
    object->SetActive(false);
    // Calling WaitScaled only makes the routine. Its body runs when it is started, and as that is
    // refused, not even "start" is written.
    EXPECT_FALSE(worker->StartRoutine(worker->WaitScaled(1.0)));
    EXPECT_TRUE(worker->steps.empty());
}

TEST_F(RoutineTest, ARoutineThatThrowsIsLoggedAndEnds) {
    testing_support::LogCapture log;
    worker->StartRoutine(worker->Failing());
    StepFrames(2);
    EXPECT_TRUE(engine::Log::Contains("A routine ended with an error: boom"));
    EXPECT_EQ(runtime.Routines().RunningCount(), 0u);
}

}  // namespace
