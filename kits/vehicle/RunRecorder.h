#pragma once
// Records the player vehicle's run and replays it: the driver's inputs at every fixed step plus a full state
// keyframe every third of a second; the replay re-drives the car from the inputs and snaps to each keyframe.

#include <cstddef>

#include "engine/core/Component.h"

namespace vehicle {

enum class RecorderMode { Idle, Record, Replay };

class RunRecorder : public engine::Component {
public:
    /// The recorder of the loaded scene, or nullptr.
    static RunRecorder* Instance();

    RecorderMode Mode() const;
    void SetMode(RecorderMode mode);
    /// (s) length of the recording.
    float RecordedSeconds() const;
    /// Size of the recording per minute of driving.
    std::size_t BytesPerMinute() const;

private:
    RecorderMode mode = RecorderMode::Idle;
};

}  // namespace vehicle
