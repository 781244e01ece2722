#pragma once
// A scene's look: the sky gradient, the ambient light, fog and whether shadows are drawn. Put one on any
// object of the scene; the first enabled one is used, and without one the defaults below apply.

#include "engine/core/Color.h"
#include "engine/core/Component.h"

namespace engine {

struct Environment {
    Color skyTop{0.18f, 0.36f, 0.72f, 1.0f};      ///< linear RGB straight up
    Color skyHorizon{0.62f, 0.74f, 0.86f, 1.0f};  ///< at the horizon
    Color skyGround{0.32f, 0.30f, 0.28f, 1.0f};   ///< below the horizon (seen past the edge of the world)
    Color ambient{0.45f, 0.5f, 0.6f, 1.0f};       ///< light from the sky on every surface, linear RGB
    float ambientIntensity = 1.0f;
    Color fogColor{0.62f, 0.74f, 0.86f, 1.0f};
    float fogDensity = 0.0f;  ///< (1/m) exponential-squared fog; 0.004 hides things a few hundred metres away
    bool shadows = true;      ///< this scene draws sun shadows (also needs the global shadow setting)

    /// (1/m) the fog that has swallowed about three quarters of the light at `drawDistance` metres, so
    /// things fade out before the far clip cuts them off.
    static float FogDensityFor(float drawDistance);

    friend bool operator==(const Environment&, const Environment&) = default;
};

class RenderSettings : public Component {
public:
    Environment environment;

    /// The environment the renderer uses now: the first enabled RenderSettings', else the defaults.
    static Environment Current();
    /// The RenderSettings in use (the first enabled one), or nullptr: where the options change the fog.
    static RenderSettings* Active();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
