/*
 * Samples a car's inputs and flags before its dynamics step and, on replay, writes them back at
 * the same point. SetMode opens and closes runs, Attach subscribes OnCarStep to the car's
 * OnInputsReady event, and that handler does the per-step work of both modes. The car handle
 * outlives a mode change, so a run recorded on one car is replayed on it if it still exists.
 * StopReplay gives back the flags that SetMode saved on entering Replay.
 */
#include "kits/vehicle/RunRecorder.h"

#include "engine/core/Instance.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"

namespace vehicle {
namespace {
engine::InstanceCache<RunRecorder> instance;
}

RunRecorder::RunRecorder() = default;
RunRecorder::~RunRecorder() = default;

RunRecorder* RunRecorder::Instance() { return instance.Get(); }

void RunRecorder::OnEnable() {
    // A recorder that is already registered keeps the slot; a second one does not displace it.
    if (!instance.Get()) instance.Set(this);
}

void RunRecorder::OnDisable() {
    // The run cannot go on without the recorder; a replay hands the car back.
    if (mode == RecorderMode::Replay) StopReplay();
    if (mode == RecorderMode::Record) {
        if (VehicleController* car = attached.Get()) recording.Finish(car->CaptureState());
    }
    mode = RecorderMode::Idle;
    connection.Disconnect();
    // With the handle dropped, a replay after re-enabling looks for `vehicle` or the player
    // vehicle again.
    attached.Reset();
}

RecorderMode RunRecorder::Mode() const { return mode; }

void RunRecorder::Attach(VehicleController& car) {
    attached = engine::Handle<VehicleController>(car);
    connection = car.OnInputsReady.Connect([this](VehicleController& stepping) { OnCarStep(stepping); });
}

void RunRecorder::SetMode(RecorderMode newMode) {
    if (newMode == mode) return;
    if (mode == RecorderMode::Record) {
        if (VehicleController* car = attached.Get()) recording.Finish(car->CaptureState());
    } else if (mode == RecorderMode::Replay) {
        StopReplay();
    }
    // The old mode is closed before the new one is tried, so the early returns below leave the
    // recorder in Idle.
    connection.Disconnect();
    mode = RecorderMode::Idle;

    if (newMode == RecorderMode::Record) {
        VehicleController* car = vehicle ? vehicle.Get() : VehicleSpawner::PlayerVehicle();
        if (!car) {
            engine::Log::Warning("vehicle", "Nothing to record: there is no player vehicle");
            return;
        }
        recording = RunRecording();
        Attach(*car);
        mode = RecorderMode::Record;
    } else if (newMode == RecorderMode::Replay) {
        if (recording.Empty()) {
            engine::Log::Warning("vehicle", "Nothing to replay: the recording is empty");
            return;
        }
        VehicleController* car = attached ? attached.Get() : (vehicle ? vehicle.Get() : VehicleSpawner::PlayerVehicle());
        if (!car) {
            engine::Log::Warning("vehicle", "Nothing to replay with: the recorded car is gone");
            return;
        }
        Attach(*car);
        // Saved before the first replayed step overwrites them, so that StopReplay can put them
        // back.
        savedControl = car->canControl;
        savedEngine = car->engineRunning;
        replayStep = 0;
        largestSnap = 0.0f;
        mode = RecorderMode::Replay;
    }
}

void RunRecorder::StopReplay() {
    if (VehicleController* car = attached.Get()) {
        car->canControl = savedControl;
        car->engineRunning = savedEngine;
        car->inputs = {};
    }
}

void RunRecorder::OnCarStep(VehicleController& car) {
    if (mode == RecorderMode::Record) {
        RunRecording::Step step{car.inputs.Quantized(), car.canControl, car.engineRunning};
        // StepCount is the index this step is about to get, so keyframes fall on steps 0, 20, 40
        // and so on, each captured before the car moves.
        const bool keyframeDue = recording.StepCount() % RunRecording::kKeyframeInterval == 0;
        if (keyframeDue) {
            const VehicleState now = car.CaptureState();
            recording.Append(step, &now);
        } else {
            recording.Append(step, nullptr);
        }
        return;
    }
    if (mode != RecorderMode::Replay) return;

    if (replayStep >= recording.StepCount()) {
        if (!loop) {
            // The replay is over: the car stays where the run ended.
            if (const auto& final = recording.FinalState()) car.RestoreState(*final);
            StopReplay();
            connection.Disconnect();
            mode = RecorderMode::Idle;
            return;
        }
        // Falls through to the keyframe check, so keyframe 0 is restored and step 0 driven within
        // this same car step.
        replayStep = 0;
    }
    if (replayStep % RunRecording::kKeyframeInterval == 0) {
        const VehicleState& keyframe = recording.KeyframeAt(replayStep / RunRecording::kKeyframeInterval);
        // At step 0 the car jumps back to the start, which is no replay drift, so that distance is
        // not counted.
        if (replayStep > 0) largestSnap = std::max(largestSnap, glm::distance(car.Object().Position(), keyframe.position));
        car.RestoreState(keyframe);
    }
    const RunRecording::Step& step = recording.StepAt(replayStep);
    // The car reads these fields after the event returns, so they drive this very step.
    car.inputs = step.inputs;
    car.canControl = step.canControl;
    car.engineRunning = step.engineRunning;
    ++replayStep;
}

float RunRecorder::RecordedSeconds() const { return recording.Seconds(); }

std::size_t RunRecorder::BytesPerMinute() const {
    const float minutes = recording.Seconds() / 60.0f;
    if (minutes <= 0.0f) return 0;
    // Adding 0.5 rounds to the nearest byte: 500 bytes over 600 steps (10 s) give 3000.
    // EncodedSize encodes the whole run, so the cost grows with its length.
    return static_cast<std::size_t>(static_cast<float>(recording.EncodedSize()) / minutes + 0.5f);
}

bool RunRecorder::LoadRecording(RunRecording loaded) {
    // Record appends to the recording and Replay indexes into it, so it must not be swapped under
    // either.
    if (mode != RecorderMode::Idle) {
        engine::Log::Warning("vehicle", "A recording can only be loaded while the recorder is idle");
        return false;
    }
    recording = std::move(loaded);
    return true;
}

float RunRecorder::ReplaySeconds() const {
    return mode == RecorderMode::Replay ? static_cast<float>(replayStep) / 60.0f : 0.0f;
}

}  // namespace vehicle
