#pragma once
// One wheel of a car, on its own child object: the size the raycast vehicle gives that wheel (the shop changes the
// radius when it fits a wheel set) and what the vehicle did with it in the last fixed step, for drawing the wheel,
// tyre smoke and skid marks. The vehicle also poses the wheel object: spring travel, steering and rolling.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace vehicle {

struct WheelModel;

class WheelCollider : public engine::Component {
public:
    float radius = 0.33f;  ///< (m) tyre outer radius; the vehicle reads it every fixed step
    float width = 0.225f;  ///< (m) tread width, for drawing
    std::shared_ptr<const WheelModel> model;  ///< the fitted wheel set, or nullptr for the car's own wheels

    // Written by the vehicle each fixed step.
    bool grounded = false;
    float steerAngle = 0.0f;          ///< (rad) positive turns the wheel to the right
    float spinAngle = 0.0f;           ///< (rad) rolling angle, 0..2 pi
    float suspensionLength = 0.0f;    ///< (m) current spring length
    float load = 0.0f;                ///< (N) on the tyre
    float skid = 0.0f;                ///< 0 full grip .. 1 sliding
    engine::Vec3 contactPoint{0.0f};  ///< (m) world, valid while grounded
};

}  // namespace vehicle
