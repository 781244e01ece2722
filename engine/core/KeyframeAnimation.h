#pragma once
// Moves its object through keyframed local poses on scaled time, e.g. a camera rig's flight over a track.
// Disabling the component stops the animation where it is.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

struct PoseKey {
    float time = 0.0f;  ///< (s) from the start of the animation
    Vec3 position{0.0f};
    Quat rotation = IdentityRotation();
};

class KeyframeAnimation : public Component {
public:
    std::vector<PoseKey> keys;  ///< in time order
    bool loop = false;

    float Elapsed() const { return elapsed; }
    /// The pose at a time: linear in position, spherical in rotation, held before the first and after the last key.
    PoseKey Sample(float time) const;

protected:
    void OnEnable() override;
    void OnFrame() override;

private:
    void Apply();
    float elapsed = 0.0f;
};

}  // namespace engine
