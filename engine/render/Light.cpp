/*
 * A light stays in EnabledList<Light> from OnEnable until OnDisable.
 */
#include "engine/render/Light.h"

#include "engine/render/EnabledList.h"

namespace engine {

void Light::OnEnable() { EnabledList<Light>::Add(*this); }
void Light::OnDisable() { EnabledList<Light>::Remove(*this); }

}  // namespace engine
