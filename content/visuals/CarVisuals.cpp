/*
 * Gives a vehicle its visible parts by finding or creating named children and components, then
 * refreshing their contents. DressCar drives it all: it checks the template, builds the body
 * around the largest wheel, shares wheel meshes by shape, places the lamps and points the lights,
 * effects and driver components at the car. Since every object is looked up before it is made, the
 * names and the one-component-per-object rule are what make repeated calls work.
 */
#include "content/visuals/CarVisuals.h"

#include <algorithm>
#include <utility>
#include <vector>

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

constexpr const char* kHeadlightNames[2] = {"Headlight L", "Headlight R"};
constexpr const char* kTailLampNames[2] = {"Tail Lamp L", "Tail Lamp R"};

engine::Color ColorOf(engine::Vec4 v) { return {v.r, v.g, v.b, v.a}; }

/// The child of that name, made when it is missing.
SceneObject& ChildNamed(SceneObject& parent, const char* name) {
    // The name is the child's identity between calls: renaming a part in code would leave the old
    // child on cars dressed earlier and add a second one.
    if (SceneObject* found = parent.FindChild(name)) return *found;
    return parent.CreateChild(name);
}

// The arguments are used only when the component has to be added; one that is found keeps its
// present settings.
template <class T, class... Args>
T& ComponentOn(SceneObject& object, Args&&... args) {
    if (T* found = object.FindComponent<T>()) return *found;
    return object.AddComponent<T>(std::forward<Args>(args)...);
}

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
        // That is two thirds of the radius, so a wheel of radius 0.36 gets a rim of 0.24. Spokes
        // and colours stay at WheelShape's defaults.
        shape.rimRadius = wheel.radius * (0.22f / 0.33f);  // the stock wheel's proportions
    }
    return shape;
}

bool SameShape(const WheelShape& a, const WheelShape& b) {
    // Exact float comparison is enough here, since wheels of one set copy the same numbers; a near
    // miss merely costs an extra mesh.
    return a.radius == b.radius && a.width == b.width && a.rimRadius == b.rimRadius && a.spokeCount == b.spokeCount &&
           a.rimColor == b.rimColor && a.tyreColor == b.tyreColor;
}

/// A lens over one of the body's lamps, lit by CarLights through its material's emission.
engine::MeshRenderer& AddLens(SceneObject& lamp, Vec3 halfSize, engine::Color color) {
    engine::MeshRenderer& lens = ComponentOn<engine::MeshRenderer>(lamp);
    lens.mesh = engine::MeshBuilder().Paint(0.0f).AddBox(Vec3(0.0f), halfSize, color).Build();
    lens.castShadows = false;
    return lens;
}

}  // namespace

bool DressCar(vehicle::VehicleController& car) {
    const std::shared_ptr<const vehicle::CarTemplate> carTemplate = car.carTemplate;
    SceneObject& root = car.Object();
    // Tested before anything is created, so a refused car is left as it was.
    if (!carTemplate) {
        engine::Log::Warning("content", "The car " + root.Name() + " has no car template to build its body from");
        return false;
    }
    const Vec3 h = carTemplate->chassis.halfExtents;

    // Body, with arches over the wheels as they are fitted now.
    CarBodyShape body;
    body.halfExtents = h;
    // The template's size is the minimum for the arches, and the largest fitted wheel widens all
    // of them: with 0.33 in the template and one wheel of 0.36, every arch is cut for 0.36.
    // Smaller wheels do not shrink them.
    body.wheelRadius = carTemplate->wheelRadius;
    body.wheelWidth = carTemplate->wheelWidth;
    for (const vehicle::WheelSettings& wheel : carTemplate->wheels) body.wheelCentres.push_back(wheel.position);
    for (const auto& handle : car.wheels)
        if (const vehicle::WheelCollider* wheel = handle.Get()) {
            body.wheelRadius = std::max(body.wheelRadius, wheel->radius);
            body.wheelWidth = std::max(body.wheelWidth, wheel->width);
        }
    SceneObject& bodyObject = ChildNamed(root, "Body");
    engine::MeshRenderer* bodyRenderer = bodyObject.FindComponent<engine::MeshRenderer>();
    // Paint is set only when the renderer is first made. Moving these lines out of the branch
    // would reset the shop's paint each time a wheel set is fitted.
    if (!bodyRenderer) {
        bodyRenderer = &bodyObject.AddComponent<engine::MeshRenderer>();
        bodyRenderer->material.baseColor = ColorOf(carTemplate->bodyPaint.baseColor);
        bodyRenderer->material.specular = 0.6f;
        bodyRenderer->material.shininess = 64.0f;
    }
    bodyRenderer->mesh = PropMeshes::CarBody(body);

    // Wheels: one mesh shared by every wheel of the same shape.
    std::vector<std::pair<WheelShape, std::shared_ptr<engine::Mesh>>> wheelMeshes;
    // The list lives for this call only, so new wheel sizes are always picked up. Four equal
    // wheels build one mesh, and a different rear pair adds a second; empty wheel handles are
    // skipped.
    for (const auto& handle : car.wheels) {
        vehicle::WheelCollider* wheel = handle.Get();
        if (!wheel) continue;
        const WheelShape shape = ShapeOf(*wheel);
        auto known = std::find_if(wheelMeshes.begin(), wheelMeshes.end(), [&](const auto& entry) { return SameShape(entry.first, shape); });
        if (known == wheelMeshes.end()) known = wheelMeshes.insert(wheelMeshes.end(), {shape, PropMeshes::Wheel(shape)});
        ComponentOn<engine::MeshRenderer>(wheel->Object()).mesh = known->second;
    }

    // Lamps, where the body mesh has its lenses.
    CarLights& lights = ComponentOn<CarLights>(root);
    lights.vehicle = &car;
    for (int i = 0; i < 2; ++i) {
        // Index 0 is the left side, at negative x, matching the order of the name arrays and of
        // the CarLights arrays.
        const float side = i == 0 ? -1.0f : 1.0f;
        SceneObject& head = ChildNamed(root, kHeadlightNames[i]);
        // Positions scale with the chassis: a half width of 0.9 puts the lamps at x = ±0.558. The
        // lens is 0.012 deep to each side of its centre, so an offset of 0.025 leaves its back
        // 0.013 in front of the chassis box.
        head.SetLocalPosition({side * 0.62f * h.x, 0.35f * h.y, h.z + 0.025f});
        head.SetLocalRotation(engine::RotationFromEulerDegrees({4.0f, 0.0f, 0.0f}));  // dipped
        engine::Light& beam = ComponentOn<engine::Light>(head);
        beam.type = engine::LightType::Spot;
        beam.range = 45.0f;
        beam.spotAngle = 55.0f;
        beam.intensity = 0.0f;  // CarLights switches it
        engine::LensFlare& flare = ComponentOn<engine::LensFlare>(head);
        flare.brightness = 0.0f;
        flare.size = 0.1f;
        flare.occlusionMargin = 0.3f;
        lights.headlights[static_cast<std::size_t>(i)] = &beam;
        lights.headlightFlares[static_cast<std::size_t>(i)] = &flare;
        // The lens sits on the same object as the beam and the flare, so moving or tilting the
        // lamp moves all three.
        lights.headlightLenses[static_cast<std::size_t>(i)] =
            &AddLens(head, {0.22f * h.x, 0.12f * h.y, 0.012f}, {1.0f, 0.96f, 0.82f, 1.0f});

        SceneObject& tail = ChildNamed(root, kTailLampNames[i]);
        // Mirrors the headlights at the rear, with the same 0.025 offset beyond the box. There is
        // no light source here, just a glowing lens.
        tail.SetLocalPosition({side * 0.65f * h.x, 0.4f * h.y, -h.z - 0.025f});
        lights.tailLamps[static_cast<std::size_t>(i)] = &AddLens(tail, {0.2f * h.x, 0.1f * h.y, 0.012f}, {0.75f, 0.02f, 0.02f, 1.0f});
    }

    // The handles are set again on each call, while other settings on components already present,
    // such as volumes, are kept.
    ComponentOn<CarEffects>(root).vehicle = &car;
    ComponentOn<vehicle::PlayerDriver>(root).vehicle = &car;
    return true;
}

}  // namespace content
