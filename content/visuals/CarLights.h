#pragma once
// A car's lamps: two headlight spots with their glare and lit lenses while the car's low beams are on, tail
// lamps that glow with the headlights and brighter under braking, and reversing lamps lit in reverse gear.
// DressCar builds the lamp objects.

#include <array>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class LensFlare;
class Light;
class MeshRenderer;
}  // namespace engine
namespace vehicle {
class VehicleController;
}

namespace content {

class CarLights : public engine::Component {
public:
    /// The car whose lamps these are; empty means the vehicle controller on this object.
    engine::Handle<vehicle::VehicleController> vehicle;
    std::array<engine::Handle<engine::Light>, 2> headlights;        ///< left, right
    std::array<engine::Handle<engine::LensFlare>, 2> headlightFlares;
    std::array<engine::Handle<engine::MeshRenderer>, 2> headlightLenses;
    std::array<engine::Handle<engine::MeshRenderer>, 2> tailLamps;     ///< the brake lamps too
    std::array<engine::Handle<engine::MeshRenderer>, 2> reverseLamps;  ///< lit while the car runs in reverse

    float headlightIntensity = 2.6f;  ///< light intensity with the low beams on
    float flareBrightness = 0.55f;    ///< glare of each headlight when on
    float tailGlow = 0.9f;            ///< emission strength of the tail lamps with the lights on
    float brakeGlow = 2.6f;           ///< ... while braking, lights on or off
    float reverseGlow = 1.6f;         ///< emission strength of the reversing lamps in reverse gear
    engine::Color headlightColor{1.0f, 0.95f, 0.84f, 1.0f};
    engine::Color tailColor{1.0f, 0.04f, 0.02f, 1.0f};
    engine::Color reverseColor{1.0f, 0.98f, 0.94f, 1.0f};

    bool HeadlightsOn() const { return lit; }

protected:
    void OnFirstFrame() override;
    void OnLateFrame() override;

private:
    void Apply();
    bool lit = false;
};

}  // namespace content
