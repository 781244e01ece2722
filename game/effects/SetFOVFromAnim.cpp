/*
 * Copies the field of view from this object's camera to the target camera each frame, provided the
 * target sits on this object or below it.
 */
#include "game/effects/SetFOVFromAnim.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"

namespace game {

// Looked up again at each enable.
void SetFOVFromAnim::OnEnable() { animCamera = engine::Handle<engine::Camera>(Object().FindComponent<engine::Camera>()); }

void SetFOVFromAnim::OnFrame() {
    const engine::Camera* source = animCamera.Get();
    engine::Camera* target = targetCamera.Get();
    if (!source || !target) return;
    engine::SceneObject& targetObject = target->Object();
    if (&targetObject != &Object() && !Object().IsAncestorOf(targetObject)) return;
    target->fieldOfView = source->fieldOfView;
}

}  // namespace game
