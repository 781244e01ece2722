#pragma once
// Hands an animated camera's field of view to the camera that draws: the intro rig's lens zooms while the player
// camera rides the rig. Only a camera on this object or below it is changed, so the player camera keeps its own
// lens once it leaves the rig.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Camera;
}

namespace game {

class SetFOVFromAnim : public engine::Component {
public:
    engine::Handle<engine::Camera> targetCamera;  ///< receives the field of view

protected:
    void OnEnable() override;
    void OnFrame() override;

private:
    engine::Handle<engine::Camera> animCamera;  // on this object, its field of view animated
};

}  // namespace game
