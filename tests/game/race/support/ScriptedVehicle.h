#pragma once
// A car whose speed and drifting flag a test sets directly; it runs none of the vehicle simulation.

#include "kits/vehicle/VehicleController.h"

namespace testing_support {

class ScriptedVehicle : public vehicle::VehicleController {
public:
    float speedKmh = 0.0f;
    bool drifting = false;

    float SpeedKmh() const override { return speedKmh; }
    bool IsDrifting() const override { return drifting; }

protected:
    void OnCreate() override {}
    void OnFixedStep() override {}
};

}  // namespace testing_support
