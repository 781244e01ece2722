#pragma once
// Makes a car built by the vehicle kit visible and audible: its own body, lofted from the body style in its car
// template (CarBodyBuilder), in the template's body paint on a child "Body" and its glass on "Glass", a wheel mesh
// on each of the four wheel objects (the kit poses them), head, tail and reversing lamps on their lenses
// (CarLights), tyre smoke, skid marks and sounds (CarEffects) and the player's driving (PlayerDriver).
//
// Calling it again on a dressed car adds nothing twice: it rebuilds the body and wheel meshes from the car as it
// is now (the garage calls it after fitting a wheel set) and keeps the paint already on the body.

namespace vehicle {
class VehicleController;
}

namespace content {

/// False (and a warning) when the car has no car template to build its body from.
bool DressCar(vehicle::VehicleController& car);

}  // namespace content
