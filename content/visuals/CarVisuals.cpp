/*
 * Dresses a car from its template: body shell, glass, wheel meshes and lamps, plus the components
 * that light it, sound it and drive it. The template and the fitted wheels fill a frame, the body
 * builder turns that into meshes, and these go onto child objects found by name or onto the
 * wheels' own objects. Objects and components are looked up before they are made, so dressing the
 * same car again swaps its meshes in place instead of adding a second set. The lamps made here are
 * handed to CarLights through its handles, and it sets their brightness from then on.
 */
#include "content/visuals/CarVisuals.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "content/visuals/CarBodyBuilder.h"
#include "content/visuals/CarEffects.h"
#include "content/visuals/CarLights.h"
#include "content/visuals/PropMeshes.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/LensFlare.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "kits/vehicle/PlayerDriver.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/WheelCollider.h"
#include "kits/vehicle/WheelModel.h"

namespace content {
namespace {

using engine::SceneObject;
using engine::Vec3;

// These names are also the keys by which a later dressing finds the lamps again, so two lamps
// under one car must not share a name. Index 0 is left, matching the lens arrays of CarBodyParts.
constexpr const char* kHeadlightNames[2] = {"Headlight L", "Headlight R"};
constexpr const char* kTailLampNames[2] = {"Tail Lamp L", "Tail Lamp R"};
constexpr const char* kReverseLampNames[2] = {"Reverse Lamp L", "Reverse Lamp R"};

engine::Color ColorOf(engine::Vec4 v) { return {v.r, v.g, v.b, v.a}; }

/// The child of that name, made when it is missing.
SceneObject& ChildNamed(SceneObject& parent, const char* name) {
    if (SceneObject* found = parent.FindChild(name)) return *found;
    return parent.CreateChild(name);
}

// The arguments reach only a newly added component; one that is already there is returned with its
// settings untouched.
template <class T, class... Args>
T& ComponentOn(SceneObject& object, Args&&... args) {
    if (T* found = object.FindComponent<T>()) return *found;
    return object.AddComponent<T>(std::forward<Args>(args)...);
}

// Size comes from the collider and the rim from the wheel model. Without a model, spoke count and
// colours keep the WheelShape defaults and the rim scales with the tyre: a radius of 0.33 gives a
// rim of 0.22.
WheelShape ShapeOf(const vehicle::WheelCollider& wheel) {
    WheelShape shape;
    shape.radius = wheel.radius;
    shape.width = wheel.width;
    if (const vehicle::WheelModel* model = wheel.model.get()) {
        shape.rimRadius = model->rim.rimRadius;
        shape.spokeCount = model->rim.spokeCount;
        shape.rimColor = ColorOf(model->rim.rimColor);
        shape.tyreColor = ColorOf(model->rim.tyreColor);
    } else {
        shape.rimRadius = wheel.radius * (0.22f / 0.33f);  // the stock wheel's proportions
    }
    return shape;
}

// Exact float comparison is enough here, since a near miss only costs one more mesh.
bool SameShape(const WheelShape& a, const WheelShape& b) {
    return a.radius == b.radius && a.width == b.width && a.rimRadius == b.rimRadius && a.spokeCount == b.spokeCount &&
           a.rimColor == b.rimColor && a.tyreColor == b.tyreColor;
}

/// Puts a lamp object where its lens lies, turned as its light shines, with the lens drawn unturned; a lens
/// that found no body to sit on leaves the lamp without a mesh.
void PlaceLens(SceneObject& lamp, const LampLens& lens, engine::Quat rotation) {
    lamp.SetLocalPosition(lens.centre);
    lamp.SetLocalRotation(rotation);
    engine::MeshRenderer& renderer = ComponentOn<engine::MeshRenderer>(lamp);
    renderer.castShadows = false;
    // The vertices are turned by the inverse rotation, which the object's own rotation then
    // cancels: a headlight tipped 4 degrees has its lens turned back by 4. This works about the
    // lens centre because the mesh is centred there.
    renderer.mesh = lens.mesh ? engine::MeshBuilder().AddMesh(*lens.mesh, glm::mat4_cast(glm::inverse(rotation))).Build()
                              : nullptr;
}

}  // namespace

bool DressCar(vehicle::VehicleController& car) {
    // Holding a shared pointer of its own keeps the template alive through the whole dressing.
    const std::shared_ptr<const vehicle::CarTemplate> carTemplate = car.carTemplate;
    SceneObject& root = car.Object();
    if (!carTemplate) {
        engine::Log::Warning("content", "The car " + root.Name() + " has no car template to build its body from");
        return false;
    }
    const Vec3 h = carTemplate->chassis.halfExtents;

    // Body and glass, with arches over the wheels as they are fitted now.
    CarBodyFrame frame;
    frame.halfExtents = h;
    frame.wheelRadius = carTemplate->wheelRadius;
    frame.wheelWidth = carTemplate->wheelWidth;
    frame.springSag = carTemplate->StaticSag();
    for (const vehicle::WheelSettings& wheel : carTemplate->wheels) frame.wheelCentres.push_back(wheel.position);
    for (const auto& handle : car.wheels)
        if (const vehicle::WheelCollider* wheel = handle.Get()) {
            // The template's size is the floor and the largest fitted wheel wins: 0.33 in the
            // template with 0.30 and 0.36 fitted gives 0.36 for all arches.
            frame.wheelRadius = std::max(frame.wheelRadius, wheel->radius);
            frame.wheelWidth = std::max(frame.wheelWidth, wheel->width);
        }
    const CarBodyParts parts = CarBodyBuilder::Build(carTemplate->visual, frame);
    SceneObject& bodyObject = ChildNamed(root, "Body");
    engine::MeshRenderer* bodyRenderer = bodyObject.FindComponent<engine::MeshRenderer>();
    // Paint is set only when the renderer is new, so a car dressed again after a wheel change
    // keeps the paint it has been given since.
    if (!bodyRenderer) {
        bodyRenderer = &bodyObject.AddComponent<engine::MeshRenderer>();
        bodyRenderer->material.baseColor = ColorOf(carTemplate->bodyPaint.baseColor);
        bodyRenderer->material.specular = 0.6f;
        bodyRenderer->material.shininess = 64.0f;
    }
    bodyRenderer->mesh = parts.body;
    engine::MeshRenderer& glass = ComponentOn<engine::MeshRenderer>(ChildNamed(root, "Glass"));
    glass.mesh = parts.glass;
    glass.material.specular = 0.9f;
    glass.material.shininess = 128.0f;

    // Wheels: one mesh shared by every wheel of the same shape.
    std::vector<std::pair<WheelShape, std::shared_ptr<engine::Mesh>>> wheelMeshes;
    for (const auto& handle : car.wheels) {
        vehicle::WheelCollider* wheel = handle.Get();
        if (!wheel) continue;
        const WheelShape shape = ShapeOf(*wheel);
        auto known = std::find_if(wheelMeshes.begin(), wheelMeshes.end(), [&](const auto& entry) { return SameShape(entry.first, shape); });
        // insert returns an iterator to the new entry, so known stays valid even when the vector
        // reallocates.
        if (known == wheelMeshes.end()) known = wheelMeshes.insert(wheelMeshes.end(), {shape, PropMeshes::Wheel(shape)});
        ComponentOn<engine::MeshRenderer>(wheel->Object()).mesh = known->second;
    }

    // Lamps where their lenses lie on the nose and tail.
    CarLights& lights = ComponentOn<CarLights>(root);
    lights.vehicle = &car;
    for (std::size_t i = 0; i < 2; ++i) {
        SceneObject& head = ChildNamed(root, kHeadlightNames[i]);
        PlaceLens(head, parts.headLamps[i], engine::RotationFromEulerDegrees({4.0f, 0.0f, 0.0f}));  // dipped
        engine::Light& beam = ComponentOn<engine::Light>(head);
        beam.type = engine::LightType::Spot;
        beam.range = 45.0f;
        beam.spotAngle = 55.0f;
        beam.intensity = 0.0f;  // CarLights switches it
        engine::LensFlare& flare = ComponentOn<engine::LensFlare>(head);
        // Beam and flare are zeroed on a repeated dressing too; a car with its lights on gets them
        // back when CarLights next applies its state.
        flare.brightness = 0.0f;
        flare.size = 0.1f;
        flare.occlusionMargin = 0.3f;
        lights.headlights[i] = &beam;
        lights.headlightFlares[i] = &flare;
        // PlaceLens has already put a renderer on the lamp, so this lookup finds one even when the
        // lens has no mesh.
        lights.headlightLenses[i] = head.FindComponent<engine::MeshRenderer>();

        SceneObject& tail = ChildNamed(root, kTailLampNames[i]);
        PlaceLens(tail, parts.tailLamps[i], engine::IdentityRotation());
        lights.tailLamps[i] = tail.FindComponent<engine::MeshRenderer>();
        SceneObject& reverse = ChildNamed(root, kReverseLampNames[i]);
        PlaceLens(reverse, parts.reverseLamps[i], engine::IdentityRotation());
        lights.reverseLamps[i] = reverse.FindComponent<engine::MeshRenderer>();
    }

    // An existing effects component is kept, and with it the engine loops it has already made.
    ComponentOn<CarEffects>(root).vehicle = &car;
    ComponentOn<vehicle::PlayerDriver>(root).vehicle = &car;
    // A lamp that found no body to sit on does not count as failure; only a missing template does.
    return true;
}

}  // namespace content
