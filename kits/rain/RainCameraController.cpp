/*
 * Finds or adds the streaks on its own object, then each frame sets their intensity to the clamped
 * strength times the build-up.
 */
#include "kits/rain/RainCameraController.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/RainStreaks.h"

namespace rain {

engine::RainStreaks* RainCameraController::Streaks() const { return streaks.Get(); }

void RainCameraController::OnCreate() {
    engine::RainStreaks* found = Object().FindComponent<engine::RainStreaks>();
    streaks = found ? found : &Object().AddComponent<engine::RainStreaks>();
}

// Without a fade the build-up starts at 1, because OnFrame then skips the ramp and its division.
void RainCameraController::OnEnable() { buildUp = fadeIn > 0.0f ? 0.0f : 1.0f; }

void RainCameraController::OnFrame() {
    // With fadeIn 1.2, a 0.3 s frame adds 0.25.
    if (fadeIn > 0.0f) buildUp = std::min(1.0f, buildUp + engine::Time::Delta() / fadeIn);
    if (engine::RainStreaks* rain = streaks.Get()) rain->intensity = std::clamp(strength, 0.0f, 1.0f) * buildUp;
}

}  // namespace rain
