#pragma once
// The rain a camera sees: put on an object that moves with the camera, it keeps a RainStreaks on that object and
// lets the shower build up over `fadeIn` seconds each time it is switched on (coming out of a tunnel the lens
// gathers its drops again rather than being wet at once). Hiding its object switches the rain off.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class RainStreaks;
}

namespace rain {

class RainCameraController : public engine::Component {
public:
    float strength = 1.0f;  ///< 0..1 how hard it rains
    float fadeIn = 1.2f;    ///< (s) from dry to full strength after being switched on

    /// 0..1 the share of `strength` the rain has reached since it was switched on.
    float BuildUp() const { return buildUp; }
    engine::RainStreaks* Streaks() const;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnFrame() override;

private:
    engine::Handle<engine::RainStreaks> streaks;
    float buildUp = 0.0f;
};

}  // namespace rain
