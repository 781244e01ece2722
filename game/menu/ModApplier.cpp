/*
 * Turns a car's saved paint and wheel set into what is drawn, and writes them back. OnCreate
 * resolves the saved values into bodyColor, wheelIndex and selectedWheel; OnEnable then runs
 * UpdateStats, which applies those fields and stores them under the car's name. The shop takes the
 * same road: it changes the fields first and calls UpdateStats afterwards.
 */
#include "game/menu/ModApplier.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"
#include "game/catalog/SelectableWheels.h"
#include "game/profile/StoredKeys.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/WheelModel.h"

namespace game {

std::string ModApplier::CarName() const {
    const vehicle::VehicleController* car = carController.Get();
    // The saved values are found by this name, so cars sharing a template share their paint and
    // wheels; without a template the object's own name stands in.
    return car && car->carTemplate ? car->carTemplate->name : Object().Name();
}

ModApplier::StoredMods ModApplier::Stored(const std::string& carName, engine::Color ownPaint) {
    StoredMods stored{keys::Get(keys::BodyColor(carName), ownPaint), std::nullopt};
    // Index 0 is a valid wheel set, so a missing key has to stay apart from a stored 0: the
    // optional is left empty then.
    if (const keys::ComposedKey<std::int32_t> wheel = keys::SelectedWheel(carName); keys::Has(wheel))
        stored.wheelIndex = keys::Get(wheel);
    return stored;
}

void ModApplier::OnCreate() {
    if (!carController) carController = engine::Handle<vehicle::VehicleController>(Object().FindComponent<vehicle::VehicleController>());
    const std::string name = CarName();
    // A car never painted keeps the paint its template gives it.
    engine::Color own{1.0f, 1.0f, 1.0f, 1.0f};
    if (const vehicle::VehicleController* car = carController.Get(); car && car->carTemplate) {
        const engine::Vec4 paint = car->carTemplate->bodyPaint.baseColor;
        own = {paint.r, paint.g, paint.b, paint.a};
    }
    ownPaint = own;
    const StoredMods stored = Stored(name, own);
    bodyColor = stored.paint;
    selectedWheel = nullptr;
    if (stored.wheelIndex) {
        wheelIndex = *stored.wheelIndex;
        const auto wheels = SelectableWheels::Instance();
        // An index outside the catalogue leaves selectedWheel null, so UpdateStats neither fits
        // wheels nor overwrites the stored index. With 30 sets, 29 is accepted and 30 only logs
        // the warning.
        if (wheels && wheelIndex >= 0 && static_cast<std::size_t>(wheelIndex) < wheels->wheels.size())
            selectedWheel = wheels->wheels[static_cast<std::size_t>(wheelIndex)].Model();
        else
            engine::Log::Warning("menu", name + "SelectedWheel " + std::to_string(wheelIndex) +
                                             " names no wheel set; the car keeps its own");
    }
}

void ModApplier::OnEnable() { UpdateStats(); }

void ModApplier::UpdateStats() {
    const std::string name = CarName();
    if (engine::MeshRenderer* body = bodyRenderer.Get())
        body->material.baseColor = bodyColor;
    else
        engine::Log::Error("menu", "Missing Body Renderer On ModApllier Component");

    if (selectedWheel) {
        keys::Set(keys::SelectedWheel(name), wheelIndex);
        // The kit fits the model to all four wheels, radius and width included.
        if (vehicle::VehicleController* car = carController.Get()) {
            car->ReplaceWheelModels(selectedWheel);
            if (onWheelsFitted) onWheelsFitted(*car);
        }
    }
    keys::Set(keys::BodyColor(name), bodyColor);
}

}  // namespace game
