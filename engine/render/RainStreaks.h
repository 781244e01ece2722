#pragma once
// Rain as the eye sees it: streaks falling through a box round the drawing camera (anchored to the world, so
// driving through them looks like motion) and drops that land on the lens, sit and fade. It keeps no particles:
// each streak and drop is placed from its index and the scaled clock, so it costs nothing headless and a paused
// game freezes the rain. Switching the component, or its object, off stops the rain at once (under a roof).

#include "engine/core/Color.h"
#include "engine/core/Component.h"

namespace engine {

class RainStreaks : public Component {
public:
    int streaks = 1400;        ///< falling at once in the box
    float radius = 14.0f;      ///< (m) half the box's side round the eye
    float fallSpeed = 11.0f;   ///< (m/s)
    float length = 0.9f;       ///< (m) of one streak: the drop's travel while the eye's shutter is open
    float width = 0.012f;      ///< (m)
    float wind = 0.12f;        ///< sideways drift along world +X, per metre of fall
    Color color{0.72f, 0.76f, 0.82f, 0.32f};  ///< linear RGB; alpha is the opacity of a streak's core
    int lensDrops = 26;        ///< on the lens at once
    float dropLife = 2.4f;     ///< (s) a drop sits this long while it fades
    float dropSize = 0.035f;   ///< largest drop, as a share of the screen height
    float intensity = 1.0f;    ///< 0..1 scales how many streaks and drops there are (a shower building up)

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
