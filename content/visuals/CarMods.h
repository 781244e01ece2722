#pragma once
// Puts the shop's paint and wheels on a dressed car: a ModApplier that paints the body mesh DressCar made and,
// when it fits a wheel set, dresses the car again so the drawn wheels and arches follow; on another player's
// car of an online race, the owner's choice instead.

namespace game {
class ModApplier;
class NetworkedCarLook;
}  // namespace game
namespace vehicle {
class VehicleController;
}

namespace content {

/// Adds the applier once; it applies the car's stored paint and wheels when it starts.
game::ModApplier& FitModApplier(vehicle::VehicleController& car);
/// Another player's dressed car: shows its owner's paint and wheels, re-dressed when a wheel set is fitted.
game::NetworkedCarLook& FitNetworkedCarLook(vehicle::VehicleController& car);

}  // namespace content
