#pragma once
// The camera that follows the player vehicle, in one of several modes; it can be parented to an intro rig
// and can change mode by itself on a timer (used while a replay plays).
//
// It moves its own scene object in the late frame callback, smoothed over the frame's scaled time (so it stands
// still while the game is paused). While its object has a parent (an intro rig) it leaves the pose to the rig.
// Fixed: stays where it is and turns to keep the car in view. Chase: behind and above the car, looking along
// where the car travels, so a drift is seen from the side it slides to. Orbit: circles the car. TopDown: above it.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace vehicle {

class VehicleController;

enum class CameraMode { Fixed, Chase, Orbit, TopDown };

class PlayerCamera : public engine::Component {
public:
    /// The active player camera of the loaded scene, or nullptr.
    static PlayerCamera* Active();

    CameraMode mode = CameraMode::Chase;
    /// Switches at once, without easing from the old view.
    void SetMode(CameraMode newMode);

    bool autoChangeCamera = false;  ///< switch to another mode whenever the timer runs out
    float autoChangeTimer = 0.0f;   ///< (s) until the next automatic change
    float autoChangeInterval = 6.0f;  ///< (s) the timer's new value after each automatic change

    /// The car to follow; empty means the player vehicle.
    engine::Handle<VehicleController> target;

    float chaseDistance = 6.5f;   ///< (m) behind the car
    float chaseHeight = 2.4f;     ///< (m) above the car
    float stiffness = 6.0f;       ///< (1/s) how quickly the camera catches up with where it should be
    float orbitRadius = 8.0f;     ///< (m)
    float orbitSpeed = 0.35f;     ///< (rad/s)
    float topDownHeight = 28.0f;  ///< (m)

    /// The car being followed this frame, or nullptr.
    VehicleController* Followed() const;

protected:
    void OnEnable() override;
    void OnLateFrame() override;

private:
    void Follow(const VehicleController& car, float dt);

    bool snap = true;  // the next frame jumps to the view instead of easing into it
    float orbitAngle = 0.0f;
    engine::Vec3 travel{0.0f, 0.0f, 1.0f};  // smoothed direction the car travels in
};

}  // namespace vehicle
