/*
 * Keeps a MeshRenderer listed in EnabledList from OnEnable until OnDisable.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/render/EnabledList.h"

namespace engine {

void MeshRenderer::OnEnable() { EnabledList<MeshRenderer>::Add(*this); }
void MeshRenderer::OnDisable() { EnabledList<MeshRenderer>::Remove(*this); }

}  // namespace engine
