#pragma once
// Zooms the camera on its object through keyframed fields of view on scaled time, from when it is enabled: the
// intro rig's lens, which the player camera takes over while it rides the rig.

#include <vector>

#include "engine/core/Component.h"

namespace content {

class FieldOfViewAnimation : public engine::Component {
public:
    struct Key {
        float time = 0.0f;          ///< (s) from the start of the animation
        float fieldOfView = 60.0f;  ///< (deg) vertical
    };
    std::vector<Key> keys;  ///< in time order

    /// (deg) linear between the keys, held before the first and after the last; 60 without keys.
    float Sample(float time) const;

protected:
    void OnEnable() override;
    void OnFrame() override;

private:
    float elapsed = 0.0f;
};

}  // namespace content
