#include "content/visuals/CarLights.h"

#include "engine/core/SceneObject.h"
#include "engine/render/LensFlare.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "kits/vehicle/VehicleController.h"

namespace content {

void CarLights::OnFirstFrame() { Apply(); }

// Late, so the lamps show what the drivers and the race set during this frame.
void CarLights::OnLateFrame() { Apply(); }

void CarLights::Apply() {
    const vehicle::VehicleController* car = vehicle ? vehicle.Get() : Object().FindComponent<vehicle::VehicleController>();
    if (!car) return;
    lit = car->lowBeamHeadlightsOn;
    // Brake held at a standstill reverses the car; the lamps glow either way, as a driver's foot on the pedal would.
    const bool braking = car->canControl && car->AppliedInputs().brake > 0.05f;
    const bool reversing = car->Gear() < 0;
    for (std::size_t i = 0; i < 2; ++i) {
        if (engine::Light* light = headlights[i].Get()) {
            light->intensity = lit ? headlightIntensity : 0.0f;
            light->color = headlightColor;
        }
        if (engine::LensFlare* flare = headlightFlares[i].Get()) {
            flare->brightness = lit ? flareBrightness : 0.0f;
            flare->color = headlightColor;
        }
        if (engine::MeshRenderer* lens = headlightLenses[i].Get())
            lens->material.emission = {headlightColor.r, headlightColor.g, headlightColor.b, lit ? 1.5f : 0.0f};
        if (engine::MeshRenderer* tail = tailLamps[i].Get()) {
            const float glow = braking ? brakeGlow : (lit ? tailGlow : 0.0f);
            tail->material.emission = {tailColor.r, tailColor.g, tailColor.b, glow};
        }
        if (engine::MeshRenderer* reverse = reverseLamps[i].Get())
            reverse->material.emission = {reverseColor.r, reverseColor.g, reverseColor.b, reversing ? reverseGlow : 0.0f};
    }
}

}  // namespace content
