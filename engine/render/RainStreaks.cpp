/*
 * Keeps the component in the enabled list exactly while it is switched on.
 */
#include "engine/render/RainStreaks.h"

#include "engine/render/EnabledList.h"

namespace engine {

void RainStreaks::OnEnable() { EnabledList<RainStreaks>::Add(*this); }
void RainStreaks::OnDisable() { EnabledList<RainStreaks>::Remove(*this); }

}  // namespace engine
