/*
 * Gives static access to the current runtime's clock, with the getters reading its State and
 * SetScale changing the scale.
 */
#include "engine/core/Time.h"

#include <algorithm>

#include "engine/core/RuntimeLocal.h"

namespace engine {
namespace {
RuntimeLocal<Time::State> clock;
}

Time::State& Time::Current() { return *clock; }

float Time::Scale() { return Current().scale; }
void Time::SetScale(float scale) { Current().scale = std::max(0.0f, scale); }
float Time::Delta() { return Current().delta; }
float Time::UnscaledDelta() { return Current().unscaledDelta; }
float Time::FixedAlpha() { return Current().fixedAlpha; }
double Time::Seconds() { return Current().seconds; }
// Both readings come from the scaled clock: loaded at 12.5 and now at 20 gives 7.5.
double Time::SecondsSinceSceneLoad() { return Current().seconds - Current().sceneLoadedAt; }
double Time::UnscaledSeconds() { return Current().unscaledSeconds; }
std::int64_t Time::FrameCount() { return Current().frameCount; }

}  // namespace engine
