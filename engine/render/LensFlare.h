#pragma once
// A glare drawn over the frame where its object's light source appears on screen: a glow with a streak and
// a few ghosts towards the screen centre, fading out while scenery covers the source (read from the depth of
// the drawn frame). The game drives `brightness` and `color` from the light it belongs to.

#include "engine/core/Color.h"
#include "engine/core/Component.h"

namespace engine {

class LensFlare : public Component {
public:
    float brightness = 1.0f;              ///< 0 hides the flare; 1 is a full glare
    Color color{1.0f, 1.0f, 1.0f, 1.0f};  ///< linear RGBA, multiplies the glare; alpha scales it too
    float size = 0.25f;                   ///< glow radius as a fraction of the screen height at brightness 1
    /// The source sits infinitely far away against the object's +Z (the sun: put it on the sun's object).
    bool directional = false;
    /// (m) scenery this close in front of the source does not hide it (the lamp's own housing).
    float occlusionMargin = 0.5f;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
