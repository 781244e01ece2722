#include "kits/vehicle/PlayerCamera.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"
#include "tests/kits/vehicle/VehicleTestScene.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using vehicle::CameraMode;
using vehicle::PlayerCamera;

/// A player car moved by hand along +Z (no physics), and a player camera.
class PlayerCameraTest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        car = &carObject.AddComponent<vehicle::VehicleController>();
        car->carTemplate = vehicle_testing::ShippedCar("Strixa");
        vehicle::VehicleSpawner::RegisterPlayerVehicle(*car, true, true);
        camera = &cameraObject.AddComponent<PlayerCamera>();
        StepFrames(1);
    }
    /// Moves the car `metres` per frame along +Z for `frames` frames.
    void DriveCar(int frames, float metres = 0.5f) {
        for (int i = 0; i < frames; ++i) {
            carObject.SetPosition(carObject.Position() + engine::Vec3(0.0f, 0.0f, metres));
            StepFrames(1);
        }
    }
    /// How far the camera's view is off the line to the car (rad).
    float AimError() const {
        const engine::Vec3 toCar = glm::normalize(carObject.Position() + engine::Vec3(0, 1, 0) - cameraObject.Position());
        return std::acos(std::clamp(glm::dot(cameraObject.Forward(), toCar), -1.0f, 1.0f));
    }

    engine::SceneObject& carObject = Create("Car");
    engine::SceneObject& cameraObject = Create("Camera");
    vehicle::VehicleController* car = nullptr;
    PlayerCamera* camera = nullptr;
};

TEST_F(PlayerCameraTest, ChaseSitsBehindAndAboveTheCarAndEasesAfterIt) {
    EXPECT_EQ(PlayerCamera::Active(), camera);
    DriveCar(180);
    const engine::Vec3 offset = cameraObject.Position() - carObject.Position();
    EXPECT_LT(offset.z, -camera->chaseDistance * 0.8f) << "behind";
    EXPECT_GT(offset.z, -camera->chaseDistance * 2.0f) << "but keeping up";
    EXPECT_NEAR(offset.y, camera->chaseHeight, 0.5f);
    EXPECT_NEAR(offset.x, 0.0f, 0.1f);
    EXPECT_LT(AimError(), 0.05f);

    // The car jumps 100 m (a replay keyframe, a reset): the camera does not cut, it eases over.
    carObject.SetPosition(carObject.Position() + engine::Vec3(100.0f, 0.0f, 0.0f));
    const engine::Vec3 before = cameraObject.Position();
    StepFrames(1);
    const float moved = glm::distance(cameraObject.Position(), before);
    EXPECT_GT(moved, 0.5f);
    EXPECT_LT(moved, 20.0f);
    // A mode change is a cut.
    camera->SetMode(CameraMode::Chase);
    StepFrames(1);
    EXPECT_NEAR(cameraObject.Position().x, carObject.Position().x, 0.1f);
}

/// Moves its object along +Z in fixed steps only, recording the step poses as the physics world does for a rigid
/// body, so that frames between steps draw it part way.
class FixedStepMover : public engine::Component {
public:
    float metresPerStep = 0.25f;  // 15 m/s

protected:
    void OnFixedStep() override {
        engine::SceneObject& object = Object();
        object.BeginStepPose();
        object.SetPosition(object.Position() + engine::Vec3(0.0f, 0.0f, metresPerStep));
        object.EndStepPose();
    }
};

TEST_F(PlayerCameraTest, At144HzTheCarDrawnBetweenStepsStaysStillInTheView) {
    carObject.AddComponent<FixedStepMover>();
    constexpr float kDisplayFrame = 1.0f / 144.0f;
    StepFrames(720, kDisplayFrame);  // five seconds: the chase has settled behind the car
    // Where the drawn car appears in the view: across and up the screen, as tangents of the view angle.
    const auto onScreen = [&] {
        const engine::Vec3 local = glm::inverse(cameraObject.Rotation()) * (carObject.DrawnPosition() - cameraObject.Position());
        return engine::Vec2(local.x, local.y) / local.z;
    };
    float worstShake = 0.0f;
    float carTravel = 0.0f;
    engine::Vec2 last = onScreen();
    engine::Vec3 lastCar = carObject.DrawnPosition();
    for (int frame = 0; frame < 144; ++frame) {
        StepFrames(1, kDisplayFrame);
        worstShake = std::max(worstShake, glm::distance(onScreen(), last));
        carTravel = std::max(carTravel, glm::distance(carObject.DrawnPosition(), lastCar));
        last = onScreen();
        lastCar = carObject.DrawnPosition();
    }
    EXPECT_NEAR(carTravel, 0.25f * 60.0f / 144.0f, 1e-3f) << "the car is drawn moving on every frame";
    // Following the car's simulated pose instead shakes it by about 3e-4 (a fifth of a pixel at 720 lines).
    EXPECT_LT(worstShake, 1e-5f) << "the car shakes in the view";
}

TEST_F(PlayerCameraTest, FixedStaysWhereItIsAndKeepsTheCarInView) {
    cameraObject.SetPosition({20.0f, 5.0f, 0.0f});
    camera->SetMode(CameraMode::Fixed);
    DriveCar(60);
    EXPECT_EQ(cameraObject.Position(), engine::Vec3(20.0f, 5.0f, 0.0f));
    EXPECT_LT(AimError(), 0.1f);
}

TEST_F(PlayerCameraTest, OnAnIntroRigTheRigHasThePose) {
    engine::SceneObject& rig = Create("IntroRig");
    rig.SetPosition({-30.0f, 12.0f, 40.0f});
    cameraObject.SetParent(&rig, false);
    cameraObject.SetLocalPosition(engine::Vec3(0.0f));
    cameraObject.SetLocalRotation(engine::IdentityRotation());
    for (int i = 0; i < 60; ++i) {
        rig.SetPosition(rig.Position() + engine::Vec3(0.2f, 0.0f, 0.0f));  // the rig's flight
        DriveCar(1);
    }
    EXPECT_EQ(cameraObject.LocalPosition(), engine::Vec3(0.0f));
    EXPECT_EQ(cameraObject.Position(), rig.Position());

    // Let go with its world pose kept: the chase eases out from there rather than jumping.
    const engine::Vec3 released = cameraObject.Position();
    cameraObject.SetParent(nullptr, true);
    DriveCar(1);
    EXPECT_LT(glm::distance(cameraObject.Position(), released), 10.0f);
    DriveCar(240);
    EXPECT_LT(glm::distance(cameraObject.Position(), carObject.Position()), camera->chaseDistance * 2.0f);
}

TEST_F(PlayerCameraTest, ChangesModeOnTheTimerAndStandsStillWhilePaused) {
    camera->autoChangeCamera = true;
    camera->autoChangeTimer = 0.5f;
    camera->autoChangeInterval = 2.0f;
    DriveCar(29);
    EXPECT_EQ(camera->mode, CameraMode::Chase);
    DriveCar(2);
    EXPECT_EQ(camera->mode, CameraMode::Orbit);
    EXPECT_NEAR(camera->autoChangeTimer, 2.0f, 0.02f);
    DriveCar(121);
    EXPECT_EQ(camera->mode, CameraMode::TopDown);
    EXPECT_GT(cameraObject.Position().y - carObject.Position().y, camera->topDownHeight * 0.9f);

    engine::Time::SetScale(0.0f);
    const engine::Vec3 paused = cameraObject.Position();
    const float timer = camera->autoChangeTimer;
    StepFrames(300);
    EXPECT_EQ(cameraObject.Position(), paused);
    EXPECT_EQ(camera->autoChangeTimer, timer);
    engine::Time::SetScale(1.0f);
}

}  // namespace
