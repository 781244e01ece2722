// The scene effect components: flares that follow their light or their parent flare, the intro lens handed to
// the camera riding the rig, rain switched off under cover, and static scenery grouped for batched drawing.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/LensFlare.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RainStreaks.h"
#include "game/effects/ChildFlare.h"
#include "game/effects/LensFlareBrightness.h"
#include "game/effects/RainCameraTrigger.h"
#include "game/effects/SetFOVFromAnim.h"
#include "game/effects/StaticBatcher.h"
#include "kits/rain/RainCameraController.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"
#include "tests/support/PhysicsScene.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vec3;

class SceneEffectsTest : public testing_support::RuntimeFixture {};

void ExpectColor(const Color& actual, const Color& expected) {
    EXPECT_FLOAT_EQ(actual.r, expected.r);
    EXPECT_FLOAT_EQ(actual.g, expected.g);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
    EXPECT_FLOAT_EQ(actual.a, expected.a);
}

TEST_F(SceneEffectsTest, ALampsFlareShinesAsBrightAsItsLightTimesTheMultiplier) {
    struct Case {
        const char* what;
        float multiplier;  ///< the flare brightness component's
        float intensity;   ///< the light's, this frame
        Color light;       ///< the light's colour, this frame
        float brightness;  ///< the flare's afterwards
        Color flare;       ///< the flare's colour afterwards
    };
    // The factor is multiplier times intensity, and it is both the brightness and the scale of
    // every colour channel. In the last case 0.25 * 2.0 = 0.5, so green 0.5 becomes 0.25 and alpha
    // 0.8 becomes 0.4.
    const Case cases[] = {
        {.what = "half a light doubled is a full flare", .multiplier = 2.0f, .intensity = 0.5f,
         .light = {1.0f, 0.8f, 0.6f, 1.0f}, .brightness = 1.0f, .flare = {1.0f, 0.8f, 0.6f, 1.0f}},
        {.what = "a dark light gives a dark, clear flare", .multiplier = 2.0f, .intensity = 0.0f,
         .light = {1.0f, 0.8f, 0.6f, 1.0f}, .brightness = 0.0f, .flare = {0.0f, 0.0f, 0.0f, 0.0f}},
        {.what = "every channel, alpha too, scales", .multiplier = 0.25f, .intensity = 2.0f,
         .light = {1.0f, 0.5f, 0.2f, 0.8f}, .brightness = 0.5f, .flare = {0.5f, 0.25f, 0.1f, 0.4f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject& lamp = Create("Lamp");
        auto& light = lamp.AddComponent<engine::Light>();
        auto& flare = lamp.AddComponent<engine::LensFlare>();
        lamp.AddComponent<game::LensFlareBrightness>().multiplier = c.multiplier;
        light.intensity = 7.0f;  // whatever it starts with, the flare follows the light of each frame
        // A component that read the light only once would keep a brightness based on 7, which is
        // 14 in the first case, and fail the checks below.
        StepFrames(1);
        light.intensity = c.intensity;
        light.color = c.light;
        StepFrames(1);
        EXPECT_FLOAT_EQ(flare.brightness, c.brightness);
        ExpectColor(flare.color, c.flare);
        // Removed at once, so the next case runs with only its own lamp in the scene.
        runtime.DestroyNow(lamp);
    }
}

// The chain is Far Lamp, Lamp, Housing, Glint. The search from Glint has to pass over Housing,
// which has no flare, and stop at Lamp without going on to Far Lamp.
TEST_F(SceneEffectsTest, AChildFlareCopiesTheNearestAncestorsFlareWhateverItWasSetTo) {
    SceneObject& far = Create("Far Lamp");
    auto& farFlare = far.AddComponent<engine::LensFlare>();
    SceneObject& near = far.CreateChild("Lamp");
    auto& nearFlare = near.AddComponent<engine::LensFlare>();
    SceneObject& housing = near.CreateChild("Housing");  // no flare of its own between
    SceneObject& glint = housing.CreateChild("Glint");
    auto& own = glint.AddComponent<engine::LensFlare>();
    own.brightness = 0.1f;
    own.color = {0.0f, 1.0f, 0.0f, 1.0f};
    glint.AddComponent<game::ChildFlare>();
    // The three brightnesses 0.1, 0.2 and 0.7 all differ, so the result shows which flare was
    // read: 0.1 would mean no copy and 0.2 the outermost ancestor.
    farFlare.brightness = 0.2f;
    nearFlare.brightness = 0.7f;
    nearFlare.color = {1.0f, 0.5f, 0.25f, 0.9f};
    StepFrames(1);
    EXPECT_FLOAT_EQ(own.brightness, 0.7f);
    ExpectColor(own.color, nearFlare.color);
    // A second change shows that the copy is repeated on later frames and that zero is passed on
    // like other values.
    nearFlare.brightness = 0.0f;
    StepFrames(1);
    EXPECT_FLOAT_EQ(own.brightness, 0.0f);
}

TEST_F(SceneEffectsTest, TheAnimatedLensReachesOnlyACameraOnItsObjectOrBelowIt) {
    SceneObject& rig = Create("Rig");
    auto& lens = rig.AddComponent<engine::Camera>();
    auto& handOver = rig.AddComponent<game::SetFOVFromAnim>();
    SceneObject& riding = rig.CreateChild("Player Camera");
    auto& player = riding.AddComponent<engine::Camera>();
    SceneObject& elsewhere = Create("Other Camera");
    auto& other = elsewhere.AddComponent<engine::Camera>();
    // No target camera has been set yet, and the frame must run through regardless.
    StepFrames(1);

    lens.fieldOfView = 35.0f;
    // The value goes from the camera on the rig to the target, which qualifies here because it is
    // a child of the rig.
    handOver.targetCamera = &player;
    StepFrames(1);
    EXPECT_FLOAT_EQ(player.fieldOfView, 35.0f);

    riding.SetParent(nullptr);  // the intro is over: the camera leaves the rig and keeps its lens
    lens.fieldOfView = 20.0f;
    StepFrames(1);
    EXPECT_FLOAT_EQ(player.fieldOfView, 35.0f);

    // This camera is outside the rig and its field of view is never assigned here, so 60 is its
    // starting value. A copy would have turned it into 20.
    handOver.targetCamera = &other;
    StepFrames(1);
    EXPECT_FLOAT_EQ(other.fieldOfView, 60.0f) << "never a camera outside the rig";

    handOver.targetCamera = &lens;  // its own object counts
    rig.FindComponent<engine::Camera>()->fieldOfView = 42.0f;
    // The target still names the destroyed camera, and the rig has no other one to read from, so
    // this frame has neither a source nor a target.
    runtime.DestroyNow(lens);
    StepFrames(1);  // a missing source camera: the frame is skipped
    EXPECT_FLOAT_EQ(other.fieldOfView, 60.0f);
}

class RainCoverTest : public testing_support::RuntimeFixture {
protected:
    // Without gravity the cars need no ground and keep the height and the speed they are given.
    RainCoverTest() { physics.gravity = Vec3(0.0f); }
    // The world is built on the runtime of the base fixture, which is constructed before this
    // member and destroyed after it.
    engine::PhysicsWorld physics{runtime};
};

TEST_F(RainCoverTest, TheRainStopsWhenThePlayersCarDrivesUnderCoverAndComesBackWhenAllOfItIsOut) {
    SceneObject& camera = Create("Player Camera");
    SceneObject& rain = camera.CreateChild("Rain");
    auto& controller = rain.AddComponent<rain::RainCameraController>();
    // Centred at z = 12 and 6 deep, the trigger spans z = 9 to 15. The car reaches 2 units either
    // way from its centre, so it touches the cover at z = 7 and is clear of it at z = 17.
    SceneObject& tunnel = testing_support::AddTrigger(runtime.ActiveScene(), "Tunnel", {0, 0, 12}, {10, 5, 6});
    auto& cover = tunnel.AddComponent<game::RainCameraTrigger>();
    cover.objects.emplace_back(&rain);
    // Colliders on untagged children "Front" (z 0..2) and "Rear" (z -2..0); only the root is tagged.
    SceneObject& car = testing_support::AddTwoPartCar(runtime.ActiveScene(), "Car", {0, 0, 0});
    car.SetTag("Player");
    // Time for the shower to build up fully, so that the last check can tell a restarted shower
    // from one that was never interrupted.
    StepSeconds(2.0);
    ASSERT_NE(controller.Streaks(), nullptr);
    EXPECT_FLOAT_EQ(controller.BuildUp(), 1.0f);
    EXPECT_TRUE(controller.Streaks()->IsActiveAndEnabled());

    car.FindComponent<engine::RigidBody>()->SetLinearVelocity({0.0f, 0.0f, 10.0f});
    // The first flag must be set at least once, while the second must stay false in every frame of
    // its range.
    bool hiddenWhileInside = false, shownWhileAnyPartInside = false;
    for (int frame = 0; frame < 150; ++frame) {
        StepFrames(1);
        // Between z = 15 and 16.5 the front part, at z to z + 2, has already left and only the
        // rear is still inside. Bringing the rain back on the first exit would therefore be
        // caught. The checked range stops short of 7 and 17 to leave some frames for entering and
        // leaving to take effect.
        const float z = car.Position().z;
        if (z > 10.0f && z < 13.0f) hiddenWhileInside = hiddenWhileInside || !rain.ActiveSelf();
        // The front enters at z = 7, the rear leaves at z = 17: under cover all the way between.
        if (z > 9.5f && z < 16.5f && rain.ActiveSelf()) shownWhileAnyPartInside = true;
    }
    EXPECT_TRUE(hiddenWhileInside);
    EXPECT_FALSE(shownWhileAnyPartInside) << "the rain waits until the last of the car is out";
    EXPECT_TRUE(rain.ActiveSelf());
    // Both colliders that entered must also have been counted out; one left over would keep the
    // cover occupied.
    EXPECT_EQ(cover.CollidersInside(), 0u);
    EXPECT_LT(controller.BuildUp(), 1.0f) << "out of the tunnel the shower builds up again";
}

TEST_F(RainCoverTest, AnythingButThePlayersCarPassesUnderTheCoverWithoutTouchingTheRain) {
    SceneObject& rain = Create("Rain");
    rain.AddComponent<rain::RainCameraController>();
    SceneObject& tunnel = testing_support::AddTrigger(runtime.ActiveScene(), "Tunnel", {0, 0, 12}, {10, 5, 6});
    tunnel.AddComponent<game::RainCameraTrigger>().objects.emplace_back(&rain);
    SceneObject& traffic = testing_support::AddTwoPartCar(runtime.ActiveScene(), "Traffic Car", {0, 0, 0});
    traffic.FindChild("Front")->SetTag("Player");  // a tag below the root does not count
    // Another player's car: tagged at its root like every player's, but this device's player drives another one.
    SceneObject& remote = testing_support::AddTwoPartCar(runtime.ActiveScene(), "Remote Car", {4, 0, -8});
    remote.SetTag("Player");
    vehicle::VehicleController& local = Create("Local Car").AddComponent<vehicle::VehicleController>();
    // Once a local vehicle is registered, the Player tag alone is not enough to stop the rain. The
    // previous test registers none, and there the tagged car does stop it.
    vehicle::VehicleSpawner::RegisterPlayerVehicle(local, true, true);
    StepFrames(1);
    traffic.FindComponent<engine::RigidBody>()->SetLinearVelocity({0.0f, 0.0f, 10.0f});
    remote.FindComponent<engine::RigidBody>()->SetLinearVelocity({0.0f, 0.0f, 10.0f});
    for (int frame = 0; frame < 250; ++frame) {
        StepFrames(1);
        // Checked in every frame, because a brief switch-off would be missed by a single check at
        // the end. The assertion stops at the first bad frame and reports its number.
        ASSERT_TRUE(rain.ActiveSelf()) << "frame " << frame;
    }
    // The car starts at z = -8 and its rear clears the cover at z = 17, so a position beyond 20
    // shows that the loop watched the whole passage.
    EXPECT_GT(remote.Position().z, 20.0f) << "it went all the way through";
}

TEST_F(SceneEffectsTest, TheBatcherGroupsTheActiveSceneryWithoutBodiesAndKeepsWhatTheSceneListed) {
    const auto mesh = engine::MeshBuilder::Box(Vec3(0.5f));
    SceneObject& listed = Create("Listed Sign");
    listed.AddComponent<engine::MeshRenderer>(mesh);
    SceneObject& root = Create("Scenery");
    root.AddComponent<engine::MeshRenderer>(mesh);
    SceneObject& house = root.CreateChild("House");
    house.AddComponent<engine::MeshRenderer>(mesh);
    SceneObject& shed = root.CreateChild("Shed");
    shed.AddComponent<engine::MeshRenderer>(mesh);
    shed.SetActive(false);
    SceneObject& barrel = root.CreateChild("Barrel");
    barrel.AddComponent<engine::MeshRenderer>(mesh);
    barrel.AddComponent<engine::RigidBody>();
    auto& batcher = Create("Batcher").AddComponent<game::StaticBatcher>();
    // The target itself is collected along with its children. Shed is left out for being inactive
    // and Barrel for having a rigid body.
    batcher.target = &root;
    // This sign is not below the target, so it can be in the final list only if the batcher adds
    // to the existing entries instead of replacing them.
    batcher.statics.emplace_back(&listed);
    StepFrames(1);
    std::vector<std::string> names;
    for (const auto& object : batcher.statics) names.push_back(object->Name());
    // The order counts too: the entry listed beforehand comes first, then the target, then its
    // child.
    EXPECT_EQ(names, (std::vector<std::string>{"Listed Sign", "Scenery", "House"}));
    EXPECT_GT(batcher.BatchesMade(), 0);
    // The batches hang below the target and are numbered from 0.
    EXPECT_NE(root.FindChild("Static Batch 0"), nullptr);
}

}  // namespace
