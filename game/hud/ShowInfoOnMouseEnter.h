#pragma once
// A hover tip: shows an info panel while the pointer is over the element and keeps it beside the pointer,
// on the right of it, or on the left for elements far to the side. The panel belongs on a screen overlay,
// since it is placed by the pointer's pixels.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/PointerListener.h"

namespace engine {
class SceneObject;
}

namespace game {

class ShowInfoOnMouseEnter : public engine::Component, public engine::PointerListener {
public:
    engine::Handle<engine::SceneObject> info;  ///< the info panel
    float offsetX = 135.0f;                    ///< (pixels) from the pointer to the panel, sideways
    float offsetY = -50.0f;                    ///< (pixels) from the pointer to the panel, upwards

    void OnPointerEnter(const engine::PointerEventData&) override;
    void OnPointerExit(const engine::PointerEventData&) override;

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
};

}  // namespace game
