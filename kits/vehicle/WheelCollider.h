#pragma once
// One wheel of a car, on its own child object: the size the raycast vehicle gives that wheel (the shop changes
// the radius when it fits a wheel set), and the pose the vehicle last gave it, for rendering and effects.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace vehicle {

class WheelCollider : public engine::Component {
public:
    float radius = 0.33f;  ///< (m) tyre outer radius; read by the vehicle every fixed step
    float width = 0.225f;  ///< (m) tread width, for drawing

    // Written by the vehicle each fixed step.
    bool grounded = false;
    float steerAngle = 0.0f;       ///< (rad) positive turns the wheel to the right
    float spinAngle = 0.0f;        ///< (rad) rolling angle, wraps at 2 pi
    float suspensionLength = 0.0f; ///< (m) current spring length
    float slipRatio = 0.0f;        ///< wheelspin (>0) or lock-up (<0), -1..1
    float skid = 0.0f;             ///< 0 full grip .. 1 sliding, for tyre smoke and marks
    engine::Vec3 contactPoint{0.0f};  ///< (m) world, valid while grounded
};

}  // namespace vehicle
