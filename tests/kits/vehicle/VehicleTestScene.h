#pragma once
// What the vehicle tests build on: a headless runtime with physics, the car templates the game ships, a wide
// flat ground (a triangle mesh, so wheel rays stay exact kilometres out) and helpers to drive and measure a car.

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Resources.h"
#include "kits/vehicle/CarTemplate.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"
#include "tests/support/LogCapture.h"
#include "tests/kits/vehicle/TestTrack.h"
#include "tests/support/PhysicsFixture.h"

namespace vehicle_testing {

/// A shipped car template by name ("Corvanta", ...), read from the game's resources folder.
inline std::shared_ptr<const vehicle::CarTemplate> ShippedCar(const std::string& name) {
    const auto previous = engine::Resources::Root();
    engine::Resources::SetRoot(CS_TEST_RESOURCES);
    auto car = engine::Resources::Load<vehicle::CarTemplate>("cars/" + name);
    engine::Resources::SetRoot(previous);
    return car;
}

/// (m) how high to put a car's origin so that its tyres just clear flat ground at y = 0.
inline float SpawnHeight(const vehicle::CarTemplate& car) {
    return car.wheelRadius - car.wheels[0].position.y + 0.03f;
}

class VehicleFixture : public testing_support::PhysicsFixture {
protected:
    using PhysicsFixture::PhysicsFixture;
    /// A controllable car with its engine running, its tyres just above the ground at (x, z), facing +Z (or
    /// turned by `rotation`); its components start on the next frame.
    vehicle::VehicleController& SpawnCar(const std::string& name, float x = 0.0f, float z = 0.0f,
                                         engine::Quat rotation = engine::IdentityRotation()) {
        auto car = ShippedCar(name);
        EXPECT_NE(car, nullptr) << name;
        vehicle::SpawnOptions options;
        options.controllable = true;
        options.engineRunning = true;
        const float y = car ? SpawnHeight(*car) : 1.0f;
        return vehicle::VehicleSpawner::Spawn(SceneRef(), car, {x, y, z}, rotation, options);
    }

    /// Steps frames while feeding the car the inputs `drive` returns for each step index.
    void Drive(vehicle::VehicleController& car, int steps,
               const std::function<vehicle::VehicleInputs(int)>& drive) {
        for (int i = 0; i < steps; ++i) {
            car.inputs = drive(i);
            StepFrames(1);
        }
    }
    /// Full throttle straight ahead until the speed is reached (or the step budget runs out); returns the steps used.
    int AccelerateTo(vehicle::VehicleController& car, float kmh, int budget = 60 * 60) {
        int steps = 0;
        while (car.SpeedKmh() < kmh && steps < budget) {
            car.inputs = {0.0f, 1.0f, 0.0f, 0.0f};
            StepFrames(1);
            ++steps;
        }
        return steps;
    }

    testing_support::LogCapture log;
};

/// Heading of the car's nose in the ground plane (rad), 0 along +Z, positive towards +X.
inline float Heading(const engine::SceneObject& object) {
    const engine::Vec3 f = object.Forward();
    return std::atan2(f.x, f.z);
}

}  // namespace vehicle_testing
