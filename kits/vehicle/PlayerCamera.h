#pragma once
// The camera that follows the player vehicle, in one of several modes; it can be parented to an intro rig
// and can change mode by itself on a timer (used while a replay plays).

#include "engine/core/Component.h"

namespace vehicle {

enum class CameraMode { Fixed, Chase, Orbit, TopDown };

class PlayerCamera : public engine::Component {
public:
    /// The active player camera of the loaded scene, or nullptr.
    static PlayerCamera* Active();

    CameraMode mode = CameraMode::Chase;
    void SetMode(CameraMode newMode);

    bool autoChangeCamera = false;  ///< switch to another mode whenever the timer runs out
    float autoChangeTimer = 0.0f;   ///< (s) until the next automatic change
};

}  // namespace vehicle
