#include "kits/vehicle/RunRecorder.h"

#include "engine/core/Instance.h"

namespace vehicle {
namespace {
engine::InstanceCache<RunRecorder> instance;
}

RunRecorder* RunRecorder::Instance() { return instance.Get(); }

RecorderMode RunRecorder::Mode() const { return mode; }

void RunRecorder::SetMode(RecorderMode newMode) { mode = newMode; }

float RunRecorder::RecordedSeconds() const { return 0.0f; }

std::size_t RunRecorder::BytesPerMinute() const { return 0; }

}  // namespace vehicle
