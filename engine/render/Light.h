#pragma once
// A light on its object: the sun (directional, shining along the object's +Z, the one light that casts
// shadows), or a point or spot light with a range (street lamps, a car's headlights, spot along +Z).

#include "engine/core/Color.h"
#include "engine/core/Component.h"

namespace engine {

enum class LightType { Directional, Point, Spot };

class Light : public Component {
public:
    LightType type = LightType::Directional;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};  ///< linear RGB; alpha is ignored
    float intensity = 1.0f;               ///< multiplies the colour; 0 switches the light off
    float range = 10.0f;                  ///< (m) point and spot: the light fades to nothing here
    float spotAngle = 45.0f;              ///< (deg) spot: full cone angle, 1..179
    /// Directional only: casts shadows while the global shadow setting is on too; switchable at run time.
    bool shadows = true;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
