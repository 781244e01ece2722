#pragma once
// A car whose speed and drifting flag a test sets directly; it runs none of the vehicle simulation.

#include "kits/vehicle/VehicleController.h"

namespace testing_support {

class ScriptedVehicle : public vehicle::VehicleController {
public:
    float speedKmh = 0.0f;
    bool drifting = false;
    /// Reads the slip angle from the object's movement, as a car without physics does (the speed stays speedKmh).
    bool slipFromMovement = false;

    float SpeedKmh() const override { return speedKmh; }
    bool IsDrifting() const override { return drifting; }

protected:
    void OnCreate() override {}
    void OnFixedStep() override {
        if (slipFromMovement) VehicleController::OnFixedStep();
    }
};

}  // namespace testing_support
