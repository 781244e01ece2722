#include "kits/vehicle/PlayerCamera.h"

#include "engine/core/Instance.h"

namespace vehicle {
namespace {
engine::InstanceCache<PlayerCamera> active;
}

PlayerCamera* PlayerCamera::Active() { return active.Get(); }

void PlayerCamera::SetMode(CameraMode newMode) { mode = newMode; }

}  // namespace vehicle
