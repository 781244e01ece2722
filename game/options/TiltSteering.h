#pragma once
// Steering by tilting the device like a wheel, from its accelerometer: gravity's share along the screen's long
// edge gives the tilt (the device held sideways, screen to the player), which drives the "Steer" axis
// (engine::Input::SetScreenAxis). Without an accelerometer it does nothing.

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class TiltSteering : public engine::Component {
public:
    float fullLockDegrees = 25.0f;  ///< (deg) of tilt for full steering
    float deadZoneDegrees = 2.0f;   ///< (deg) held level
    bool invert = false;            ///< for a device that reports its axes the other way round
    /// (m/s²) the reading, gravity included, in the device's axes; engine::Sensors::Acceleration by default.
    std::function<engine::Vec3()> readAcceleration;

    /// -1..1, from the last reading.
    float Steer() const { return steer; }

protected:
    void OnFrame() override;
    void OnDisable() override;

private:
    float steer = 0.0f;
};

}  // namespace game
