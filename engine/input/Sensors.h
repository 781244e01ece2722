#pragma once
// The device's motion sensors through SDL: whether an accelerometer is there to steer by tilting, and its
// reading. Desktops and Xvfb have none.

#include "engine/core/Math.h"

namespace engine {

class Sensors {
public:
    Sensors() = delete;

    /// True when SDL reports an accelerometer (starting SDL's sensor subsystem on first ask).
    static bool HasAccelerometer();
    /// (m/s²) the device's acceleration including gravity, in SDL's device axes (+X to the right of the screen
    /// held upright, +Y up it, +Z out of it); zero without an accelerometer.
    static Vec3 Acceleration();
};

}  // namespace engine
