/*
 * Empties the in-memory log at both ends of the object's life, with stderr echo off in between.
 */
#include "tests/support/LogCapture.h"

#include "engine/core/Log.h"

namespace testing_support {

LogCapture::LogCapture() {
    engine::Log::ClearMemory();
    engine::Log::SetEchoToStderr(false);
}

LogCapture::~LogCapture() {
    engine::Log::SetEchoToStderr(true);
    engine::Log::ClearMemory();
}

}  // namespace testing_support
