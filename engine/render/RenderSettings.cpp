#include "engine/render/RenderSettings.h"

#include "engine/render/EnabledList.h"

namespace engine {

void RenderSettings::OnEnable() { EnabledList<RenderSettings>::Add(*this); }
void RenderSettings::OnDisable() { EnabledList<RenderSettings>::Remove(*this); }

Environment RenderSettings::Current() {
    const RenderSettings* first = nullptr;
    EnabledList<RenderSettings>::ForEach([&](RenderSettings& settings) {
        if (first == nullptr) first = &settings;
    });
    return first != nullptr ? first->environment : Environment{};
}

}  // namespace engine
