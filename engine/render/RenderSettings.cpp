/*
 * Picks the scene's environment from the enabled components, falling back to defaults.
 */
#include "engine/render/RenderSettings.h"

#include <algorithm>

#include "engine/render/EnabledList.h"

namespace engine {

void RenderSettings::OnEnable() { EnabledList<RenderSettings>::Add(*this); }
void RenderSettings::OnDisable() { EnabledList<RenderSettings>::Remove(*this); }

RenderSettings* RenderSettings::Active() {
    RenderSettings* first = nullptr;
    EnabledList<RenderSettings>::ForEach([&](RenderSettings& settings) {
        if (first == nullptr) first = &settings;
    });
    return first;
}

Environment RenderSettings::Current() {
    const RenderSettings* first = Active();
    return first != nullptr ? first->environment : Environment{};
}

// At the draw distance exp(-(1.2)²) leaves about 24% of the light; 300 m gives 0.004. The floor of
// 1 m prevents division by zero.
float Environment::FogDensityFor(float drawDistance) { return 1.2f / std::max(drawDistance, 1.0f); }

}  // namespace engine
