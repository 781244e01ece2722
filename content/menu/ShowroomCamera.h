#pragma once
// The garage's camera: circles the car on show slowly, a little above it, always looking at it.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace content {

class ShowroomCamera : public engine::Component {
public:
    engine::Vec3 target{0.0f, 0.1f, 0.0f};  ///< (m) world point it looks at; below the car, so the car stands above the buttons
    float distance = 8.5f;                  ///< (m) from the target, across the floor
    float height = 2.2f;                    ///< (m) above the target
    float degreesPerSecond = 9.0f;          ///< orbit speed, in real time so a paused clock does not stop it
    float angle = 215.0f;                   ///< (deg) around the vertical, 0 in front of the car (+Z)

    /// Places the camera on its circle at `angle`.
    void Place();

protected:
    void OnFirstFrame() override { Place(); }
    void OnLateFrame() override;
};

}  // namespace content
