#pragma once
// Keeps the lens flare of a lamp as bright as the lamp: the flare on this object follows the light on this
// object, so dimming or switching the light off takes its glare with it.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class LensFlare;
class Light;
}  // namespace engine

namespace game {

class LensFlareBrightness : public engine::Component {
public:
    float multiplier = 2.0f;  ///< flare brightness per unit of light intensity

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    engine::Handle<engine::Light> _light;
    engine::Handle<engine::LensFlare> lensflare;
};

}  // namespace game
