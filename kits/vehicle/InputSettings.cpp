/*
 * Hands callers a mutable reference to settings held in a RuntimeLocal, not a copy.
 */
#include "kits/vehicle/InputSettings.h"
#include "engine/core/RuntimeLocal.h"

namespace vehicle {

namespace {
engine::RuntimeLocal<InputSettings> settings;
}

InputSettings& InputSettings::Current() { return *settings; }

}  // namespace vehicle
