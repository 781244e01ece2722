#pragma once
// On every car, in the garage and in races: applies the car's stored body paint and wheel set when it is
// enabled, and stores them again whenever the shop changes them. Keys: car name + "BodyColor" (colour) and
// car name + "SelectedWheel" (wheel catalogue index).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class MeshRenderer;
}
namespace vehicle {
class VehicleController;
struct WheelModel;
}  // namespace vehicle

namespace game {

class ModApplier : public engine::Component {
public:
    /// What the save holds for one car.
    struct StoredMods {
        engine::Color paint;                     ///< the stored paint, else the car's own
        std::optional<std::int32_t> wheelIndex;  ///< the stored wheel set; none: the car's own wheels
    };
    /// The paint and wheel set stored for the car named `carName`, whose own paint is `ownPaint`.
    static StoredMods Stored(const std::string& carName, engine::Color ownPaint);

    engine::Handle<vehicle::VehicleController> carController;
    engine::Color bodyColor{1.0f, 1.0f, 1.0f, 1.0f};
    engine::Color ownPaint{1.0f, 1.0f, 1.0f, 1.0f};  ///< the paint the car came with, found on creation
    engine::Handle<engine::MeshRenderer> bodyRenderer;  ///< the body mesh, painted with bodyColor
    int bodyRendererMaterialIndex = 0;                  ///< the renderer has one material; kept for the data
    std::shared_ptr<const vehicle::WheelModel> selectedWheel;  ///< nullptr: the car's own wheels
    std::int32_t wheelIndex = 0;
    /// Called after a wheel set was fitted, so the car's drawn wheels and arches follow; set by the scene.
    std::function<void(vehicle::VehicleController&)> onWheelsFitted;

    /// Paints the body, fits the wheels and stores both for the car.
    void UpdateStats();

    /// The car's name as its keys begin, empty without a car.
    std::string CarName() const;

protected:
    void OnCreate() override;
    void OnEnable() override;
};

}  // namespace game
