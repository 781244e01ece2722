/*
 * Keeps a flare in EnabledList<LensFlare> from its enabling until its disabling.
 */
#include "engine/render/LensFlare.h"

#include "engine/render/EnabledList.h"

namespace engine {

void LensFlare::OnEnable() { EnabledList<LensFlare>::Add(*this); }
void LensFlare::OnDisable() { EnabledList<LensFlare>::Remove(*this); }

}  // namespace engine
