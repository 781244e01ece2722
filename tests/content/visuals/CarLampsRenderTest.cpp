// A dressed car's lamps drawn for real (a hidden window on Xvfb): its tail lamps seen from behind at dusk are
// brighter on the screen with the brake held than without. Skips without a display.

#include <gtest/gtest.h>

#include <optional>

#include "content/visuals/CarVisuals.h"
#include "engine/core/Resources.h"
#include "kits/vehicle/CarTemplate.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"
#include "tests/engine/render/RenderTestScene.h"
#include "tests/support/MemoryPrefs.h"

namespace {

using engine::Vec3;
using render_test::Frame;
using render_test::Pixel;

class CarLampsRenderTest : public render_test::RenderTestScene {
protected:
    void SetUp() override {
        // The base set-up can skip or fail, and that ends only its own function, so the next line
        // checks before anything here touches the runtime.
        RenderTestScene::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        prefs.emplace();
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
    }
    std::optional<testing_support::MemoryPrefs> prefs;  // in the runtime made by SetUp
};

TEST_F(CarLampsRenderTest, ABrakeLampIsBrighterBrakingThanNot) {
    engine::RenderSettings& settings = AddSettings();
    // Ambient light and sun are kept weak so that the lamp's own glow decides the pixel's
    // brightness.
    settings.environment.ambientIntensity = 0.3f;
    AddSun({30.0f, 20.0f, 0.0f}, 0.2f);
    AddRoad();
    const auto carTemplate = engine::Resources::Load<vehicle::CarTemplate>("cars/Ferrowind");
    ASSERT_NE(carTemplate, nullptr);
    vehicle::VehicleController& car = vehicle::VehicleSpawner::Spawn(runtime->ActiveScene(), carTemplate, {0.0f, 0.7f, 0.0f},
                                                                      engine::IdentityRotation(), {.controllable = true});
    ASSERT_TRUE(content::DressCar(car));
    engine::Camera& camera = AddCamera({0.0f, 1.2f, -6.5f}, {6.0f, 0.0f, 0.0f});

    const engine::SceneObject* lamp = car.Object().FindChild("Tail Lamp R");
    ASSERT_NE(lamp, nullptr);
    // Sets the brake, then draws three frames and reads the last, which gives the input time to
    // reach the lamp's material and the picture.
    const auto brightness = [&](float brake) {
        car.inputs.brake = brake;
        Frame frame;
        for (int i = 0; i < 3; ++i) frame = Step();
        Save(frame, brake > 0.0f ? "brake-on" : "brake-off");
        // The screen point's y counts up from the bottom while the frame's rows count down from
        // the top, hence the flip below: in a frame 360 rows high, y = 100 is row 259.
        const Vec3 at = camera.WorldToScreen(lamp->Position(), {static_cast<float>(frame.width), static_cast<float>(frame.height)});
        EXPECT_GT(at.z, 0.0f);
        return frame.Around(static_cast<int>(at.x), frame.height - 1 - static_cast<int>(at.y), 1);
    };
    // Both readings use one car and one camera, so the brake is what differs between them.
    const Pixel off = brightness(0.0f);
    const Pixel on = brightness(1.0f);
    // With red at 100 unbraked, braking must give at least 141.
    EXPECT_GT(on.r, off.r + 40) << "off " << off << ", braking " << on;
    EXPECT_GT(on.r, on.g + 60) << "red, not white: " << on;
}

}  // namespace
