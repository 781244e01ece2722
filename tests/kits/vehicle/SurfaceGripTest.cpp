// The road a tyre stands on shares out its grip: a car brakes from the same speed over a longer distance on a
// wet road (a collider of lower friction) and no shorter on one rougher than dry tarmac.

#include "kits/vehicle/SurfaceGrip.h"

#include <gtest/gtest.h>

#include "tests/kits/vehicle/VehicleTestScene.h"

namespace {

class SurfaceGripTest : public vehicle_testing::VehicleFixture {
protected:
    /// (m) a car needs to stop from 70 km/h with the brake pedal fully down, on ground of that friction.
    float StoppingDistance(float friction) {
        engine::SceneObject& ground = vehicle_testing::AddFlatGround(SceneRef());
        ground.FindComponent<engine::MeshCollider>()->friction = friction;
        vehicle::VehicleController& car = SpawnCar("Corvanta");
        StepSeconds(0.5);
        AccelerateTo(car, 70.0f);
        const float from = car.Object().Position().z;
        int steps = 0;
        while (car.SpeedKmh() > 1.0f && steps++ < 60 * 20) {
            car.inputs = {0.0f, 0.0f, 1.0f, 0.0f};
            StepFrames(1);
        }
        const float distance = car.Object().Position().z - from;
        runtime.DestroyNow(car.Object());
        runtime.DestroyNow(ground);
        StepFrames(1);
        return distance;
    }
};

TEST_F(SurfaceGripTest, AWetRoadLengthensTheStopAndNoRoadGripsBetterThanDryTarmac) {
    const float dry = StoppingDistance(vehicle::kDryRoadFriction);
    const float wet = StoppingDistance(0.35f);
    const float rough = StoppingDistance(0.9f);
    std::printf("stopping from 70 km/h: dry %.1f m, wet %.1f m, rough %.1f m\n", dry, wet, rough);
    EXPECT_GT(dry, 10.0f);
    EXPECT_GT(wet, dry * 1.3f);
    EXPECT_NEAR(rough, dry, 0.05f);
}

}  // namespace
