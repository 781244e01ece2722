#pragma once
// Puts the shop's paint and wheels on a dressed car: a ModApplier that paints the body mesh DressCar made and,
// when it fits a wheel set, dresses the car again so the drawn wheels and arches follow.

namespace game {
class ModApplier;
}
namespace vehicle {
class VehicleController;
}

namespace content {

/// Adds the applier once; it applies the car's stored paint and wheels when it starts.
game::ModApplier& FitModApplier(vehicle::VehicleController& car);

}  // namespace content
