/*
 * Drives a car round a walled loop on autopilot, records it, and replays the recording on the same
 * car to see how closely it follows the run. The fixture builds the scene, and RecordRun takes the
 * recorder from Record back to Idle and leaves the car without autopilot or control, so that what
 * moves it afterwards is the replay. The tests then step one frame for each recorded step and look
 * at pose, clock, mode and the flags handed back. The last two cover an empty recording and a car
 * that is destroyed.
 */
#include "kits/vehicle/RunRecorder.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "kits/vehicle/Autopilot.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"
#include "tests/kits/vehicle/VehicleTestScene.h"

namespace {

using vehicle::RecorderMode;
using vehicle::RunRecorder;
using vehicle::VehicleController;

class RunRecorderTest : public vehicle_testing::VehicleFixture {
protected:
    // The circuit starts at the origin heading +Z, so the car spawns on its centre line, 2 m in.
    // It must be registered as the player vehicle, because the recorder refuses to record when
    // there is none.
    void SetUp() override {
        vehicle_testing::AddFlatGround(SceneRef());
        vehicle_testing::AddWalls(SceneRef(), track);
        car = &SpawnCar("Ferrowind", 0.0f, 2.0f);
        vehicle::VehicleSpawner::RegisterPlayerVehicle(*car, true, true);
        pilot = &car->Object().AddComponent<vehicle::Autopilot>();
        pilot->line = track.line;
        recorder = &Create("Recorder").AddComponent<RunRecorder>();
        StepFrames(1);
    }

    /// Records `seconds` of the autopilot driving round the loop; returns the pose the run ended in.
    engine::Vec3 RecordRun(double seconds) {
        recorder->SetMode(RecorderMode::Record);
        EXPECT_EQ(recorder->Mode(), RecorderMode::Record);
        StepSeconds(seconds);
        // Recording stops before the two switches below, so the recorded steps still carry
        // canControl as true. Swapped round, the last steps could record a car without control.
        recorder->SetMode(RecorderMode::Idle);
        pilot->SetEnabled(false);
        car->canControl = false;  // as the race does at the finish
        return car->Object().Position();
    }

    vehicle_testing::TestTrack track = vehicle_testing::HairpinLoop();
    // The scene owns these three; once a test destroys the car's object, `car` and `pilot` dangle
    // and must not be used again.
    VehicleController* car = nullptr;
    vehicle::Autopilot* pilot = nullptr;
    RunRecorder* recorder = nullptr;
};

TEST_F(RunRecorderTest, AReplayOfATwentySecondRunEndsWhereTheRunEnded) {
    const engine::Vec3 end = RecordRun(20.0);
    EXPECT_NEAR(recorder->RecordedSeconds(), 20.0f, 0.05f);
    EXPECT_GT(pilot->DriftsStarted(), 0) << "the run has slides in it, the hardest part to replay";
    ASSERT_TRUE(recorder->Recording().FinalState().has_value());
    RecordProperty("BytesPerMinute", static_cast<int>(recorder->BytesPerMinute()));
    EXPECT_GT(recorder->BytesPerMinute(), 0u);
    // 24576 bytes over the 3600 steps of a minute leaves about 6.8 bytes a step for inputs and
    // keyframes together.
    EXPECT_LT(recorder->BytesPerMinute(), 24u * 1024u) << "keyframes and inputs stay compact";

    StepSeconds(1.0);  // the car rolls to a stop somewhere else first
    // Looping is on unless switched off, as the looping test relies on; left on, the extra step at
    // the end would start the run again instead of returning to Idle.
    recorder->loop = false;
    recorder->SetMode(RecorderMode::Replay);
    ASSERT_EQ(recorder->Mode(), RecorderMode::Replay);
    // One frame plays one recorded step, about 1200 here. The replay is still active after the
    // last of them, so canControl, false since RecordRun, reads true below.
    StepFrames(static_cast<int>(recorder->Recording().StepCount()));
    EXPECT_TRUE(car->canControl) << "the replay drives the car with the recorded flags";
    RecordProperty("ReplayEndMillimetres", static_cast<int>(glm::distance(car->Object().Position(), end) * 1000.0f));
    RecordProperty("LargestSnapMillimetres", static_cast<int>(recorder->LargestSnap() * 1000.0f));
    EXPECT_LT(glm::distance(car->Object().Position(), end), 0.03f);
    EXPECT_LT(recorder->LargestSnap(), 0.03f) << "between keyframes the replay never drifts off the run";

    // One step later the replay is over: the car is handed back as it was before the replay.
    StepFrames(1);
    EXPECT_EQ(recorder->Mode(), RecorderMode::Idle);
    EXPECT_FALSE(car->canControl);
    EXPECT_EQ(car->inputs, vehicle::VehicleInputs{});
}

TEST_F(RunRecorderTest, ARecordingReadBackFromBytesReplaysTheSame) {
    const engine::Vec3 end = RecordRun(6.0);
    const auto bytes = recorder->Recording().Encode();
    auto decoded = vehicle::RunRecording::Decode(bytes);
    ASSERT_TRUE(decoded.has_value());
    // The decoded copy replaces the recording made above, so the replay runs on nothing but what
    // the bytes held.
    ASSERT_TRUE(recorder->LoadRecording(std::move(*decoded)));
    recorder->loop = false;
    recorder->SetMode(RecorderMode::Replay);
    StepFrames(static_cast<int>(recorder->Recording().StepCount()));
    EXPECT_LT(glm::distance(car->Object().Position(), end), 0.03f);
}

TEST_F(RunRecorderTest, ALoopingReplayStartsOverWhereTheRunBegan) {
    const engine::Vec3 start = car->Object().Position();
    RecordRun(3.0);
    recorder->SetMode(RecorderMode::Replay);
    StepFrames(static_cast<int>(recorder->Recording().StepCount()));
    // After exactly the recorded number of steps, about 180, the clock stands at the end of the
    // run. Only the next step wraps, and it already plays the first recorded step, hence 1/60 s
    // and not 0.
    EXPECT_NEAR(recorder->ReplaySeconds(), 3.0f, 0.02f);
    StepFrames(1);
    EXPECT_EQ(recorder->Mode(), RecorderMode::Replay);
    EXPECT_NEAR(recorder->ReplaySeconds(), 1.0f / 60.0f, 1e-4f);
    EXPECT_LT(glm::distance(car->Object().Position(), start), 0.6f) << "back at the start, one step in";
    recorder->SetMode(RecorderMode::Idle);
    EXPECT_FALSE(car->canControl);
}

TEST_F(RunRecorderTest, NothingToReplayOrRecordIsReportedAndChangesNothing) {
    recorder->SetMode(RecorderMode::Replay);
    EXPECT_EQ(recorder->Mode(), RecorderMode::Idle);
    EXPECT_TRUE(engine::Log::Contains("Nothing to replay: the recording is empty"));
    EXPECT_EQ(recorder->BytesPerMinute(), 0u);

    runtime.DestroyNow(car->Object());
    recorder->SetMode(RecorderMode::Record);
    EXPECT_EQ(recorder->Mode(), RecorderMode::Idle);
    EXPECT_TRUE(engine::Log::Contains("Nothing to record: there is no player vehicle"));
}

TEST_F(RunRecorderTest, TheSceneRecorderIsFoundAndTheRecordedCarMayGoAway) {
    EXPECT_EQ(RunRecorder::Instance(), recorder);
    recorder->SetMode(RecorderMode::Record);
    StepSeconds(1.0);
    runtime.DestroyNow(car->Object());
    StepSeconds(0.5);  // a recorder whose car is gone records nothing more, and does not crash
    recorder->SetMode(RecorderMode::Idle);
    // The recording ran for 1.5 s in all, but the half second without a car adds no steps.
    EXPECT_NEAR(recorder->RecordedSeconds(), 1.0f, 0.05f);
    recorder->SetMode(RecorderMode::Replay);
    EXPECT_EQ(recorder->Mode(), RecorderMode::Idle);
    EXPECT_TRUE(engine::Log::Contains("Nothing to replay with: the recorded car is gone"));
}

}  // namespace
