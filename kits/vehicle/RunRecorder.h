#pragma once
// Records the player vehicle's run and replays it: the driver's inputs at every fixed step plus a full state
// keyframe every third of a second; the replay re-drives the car from the inputs and snaps to each keyframe.
//
// Record starts a new recording of `vehicle` (the player vehicle when that is empty); Idle ends it and keeps it;
// Replay puts the car back to the start of the recording and drives it from there, overriding its inputs and its
// control and engine flags, and starts over at the end while `loop` is set. Leaving Replay gives the car back its
// flags from before, with no inputs.

#include <cstddef>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "kits/vehicle/RunRecording.h"

namespace vehicle {

class VehicleController;

enum class RecorderMode { Idle, Record, Replay };

class RunRecorder : public engine::Component {
public:
    RunRecorder();
    ~RunRecorder() override;

    /// The recorder of the loaded scene, or nullptr.
    static RunRecorder* Instance();

    RecorderMode Mode() const;
    void SetMode(RecorderMode mode);
    /// (s) length of the recording.
    float RecordedSeconds() const;
    /// Size of the recording per minute of driving.
    std::size_t BytesPerMinute() const;

    /// The car to record; empty means the player vehicle at the time recording starts.
    engine::Handle<VehicleController> vehicle;
    bool loop = true;  ///< a replay starts over when it reaches the end

    const RunRecording& Recording() const { return recording; }
    /// Replaces the recording (e.g. one read back from bytes); only while idle.
    bool LoadRecording(RunRecording loaded);
    /// (s) how far the replay has got into the recording.
    float ReplaySeconds() const;
    /// (m) the largest distance between where the replayed car was and a keyframe it snapped to.
    float LargestSnap() const { return largestSnap; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Attach(VehicleController& car);
    void OnCarStep(VehicleController& car);
    void StopReplay();

    RecorderMode mode = RecorderMode::Idle;
    RunRecording recording;
    engine::Handle<VehicleController> attached;
    engine::Connection connection;
    std::size_t replayStep = 0;
    float largestSnap = 0.0f;
    bool savedControl = false;
    bool savedEngine = false;
};

}  // namespace vehicle
