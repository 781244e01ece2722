/*
 * Dresses a spawned car and checks the result against the template it came from: body size and
 * paint, wheel size, lamps and their glow. The fixture spawns one car per test and leaves the
 * dressing to the test, because dressing twice and refusing to dress are cases of their own. Lamp
 * states are driven through the controller's public fields and read back from lights, flares and
 * materials after stepping frames. Nothing is drawn, so no display is needed.
 */
#include "content/visuals/CarVisuals.h"

#include <gtest/gtest.h>

#include <string>

#include "content/visuals/CarEffects.h"
#include "content/visuals/CarLights.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/LensFlare.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "kits/vehicle/CarTemplate.h"
#include "kits/vehicle/PlayerDriver.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"
#include "kits/vehicle/WheelCollider.h"
#include "kits/vehicle/WheelModel.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::MeshRenderer;
using engine::SceneObject;
using engine::Vec3;

/// A shipped car spawned by the kit, with no physics world: what the garage and a race both start from.
class CarVisualsTest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        carTemplate = engine::Resources::Load<vehicle::CarTemplate>("cars/Corvanta");
        // A fatal failure here keeps the test body from running, so the tests can use the template
        // and the car without checking them again.
        ASSERT_NE(carTemplate, nullptr);
        car = &vehicle::VehicleSpawner::Spawn(runtime.ActiveScene(), carTemplate, {0.0f, 0.6f, 0.0f},
                                              engine::IdentityRotation(), {.controllable = true});
    }

    /// Every component of type T on the car and below it.
    template <class T>
    std::size_t Count() const {
        // Inactive objects are counted too, so parts that a second dressing merely switched off
        // would still show up as extras.
        return car->Object().FindComponentsInChildren<T>(engine::Inactive::Include).size();
    }
    // Looks on the wheel's own object, not below it, so the wheel mesh has to sit on the object
    // that carries the collider.
    const MeshRenderer& WheelRenderer(std::size_t i) const {
        const MeshRenderer* renderer = car->wheels[i]->Object().FindComponent<MeshRenderer>();
        EXPECT_NE(renderer, nullptr) << "wheel " << i;
        return *renderer;
    }

    testing_support::LogCapture log;
    testing_support::MemoryPrefs prefs;
    std::shared_ptr<const vehicle::CarTemplate> carTemplate;
    vehicle::VehicleController* car = nullptr;
};

TEST_F(CarVisualsTest, TheBodyIsTheChassisInTheTemplatesPaintAndEachWheelHasItsOwnSize) {
    ASSERT_TRUE(content::DressCar(*car));
    const SceneObject* body = car->Object().FindChild("Body");
    ASSERT_NE(body, nullptr);
    const MeshRenderer* paint = body->FindComponent<MeshRenderer>();
    ASSERT_TRUE(paint && paint->mesh);
    // The template holds its paint as a Vec4 and the material as a Color, so the expected value is
    // rebuilt component by component.
    const engine::Vec4 expected = carTemplate->bodyPaint.baseColor;
    EXPECT_EQ(paint->material.baseColor, (engine::Color{expected.r, expected.g, expected.b, expected.a}));
    const engine::MeshBounds& bounds = paint->mesh->Bounds();
    // The chassis is given as half sizes about the origin, so the body should run from -h to +h.
    // Height is the exception: the floor matches -h.y, but the cabin rises above +h.y.
    const Vec3 h = carTemplate->chassis.halfExtents;
    EXPECT_NEAR(bounds.max.x, h.x, 0.1f);
    EXPECT_NEAR(bounds.min.z, -h.z, 0.15f);
    EXPECT_NEAR(bounds.max.z, h.z, 0.15f);
    EXPECT_NEAR(bounds.min.y, -h.y, 0.05f);
    EXPECT_GT(bounds.max.y, h.y) << "a cabin on top";

    for (std::size_t i = 0; i < 4; ++i) {
        const MeshRenderer& wheel = WheelRenderer(i);
        ASSERT_TRUE(wheel.mesh);
        // Half the mesh's height is the radius of an upright wheel, and the centre at zero keeps
        // it from wobbling as it spins.
        EXPECT_NEAR(wheel.mesh->Bounds().HalfSize().y, carTemplate->wheelRadius, 0.01f) << "wheel " << i;
        EXPECT_NEAR(wheel.mesh->Bounds().Center().y, 0.0f, 0.01f) << "the kit turns it about its centre";
    }
    // Compares the mesh handles, not their contents: the first and last wheel must share one mesh.
    EXPECT_EQ(WheelRenderer(0).mesh, WheelRenderer(3).mesh) << "one mesh for four equal wheels";
}

TEST_F(CarVisualsTest, DressingAgainAfterAWheelSetIsFittedRebuildsTheWheelsAndKeepsThePaint) {
    ASSERT_TRUE(content::DressCar(*car));
    // This pointer is used again after the second dressing, so the test also relies on the body's
    // renderer being kept and not rebuilt.
    MeshRenderer* paint = car->Object().FindChild("Body")->FindComponent<MeshRenderer>();
    paint->material.baseColor = {0.1f, 0.7f, 0.2f, 1.0f};  // the shop repainted it
    // Taken after the first dressing. Equal counts after the second show that parts were reused or
    // replaced, not added on top.
    const std::size_t renderers = Count<MeshRenderer>(), lights = Count<engine::Light>();

    auto wheelSet = std::make_shared<vehicle::WheelModel>();
    wheelSet->name = "Big";
    // Differs from the shipped wheel, so the check after the second dressing can tell a rebuilt
    // mesh from the old one.
    wheelSet->radius = 0.42f;
    wheelSet->width = 0.3f;
    wheelSet->rim.rimRadius = 0.3f;
    wheelSet->rim.spokeCount = 0;
    car->ReplaceWheelModels(wheelSet);
    ASSERT_TRUE(content::DressCar(*car));

    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(WheelRenderer(i).mesh->Bounds().HalfSize().y, 0.42f, 0.01f);
    EXPECT_EQ(paint->material.baseColor, (engine::Color{0.1f, 0.7f, 0.2f, 1.0f}));
    EXPECT_EQ(Count<MeshRenderer>(), renderers);
    EXPECT_EQ(Count<engine::Light>(), lights);
    EXPECT_EQ(Count<content::CarLights>(), 1u);
    EXPECT_EQ(Count<content::CarEffects>(), 1u);
    EXPECT_EQ(Count<vehicle::PlayerDriver>(), 1u);
}

TEST_F(CarVisualsTest, HeadlightsFollowTheLowBeamsAndTailLampsGlowUnderBraking) {
    ASSERT_TRUE(content::DressCar(*car));
    const auto headlights = car->Object().FindComponentsInChildren<engine::Light>();
    ASSERT_EQ(headlights.size(), 2u);
    const auto flares = car->Object().FindComponentsInChildren<engine::LensFlare>();
    ASSERT_EQ(flares.size(), 2u);
    for (const engine::Light* light : headlights) {
        EXPECT_EQ(light->type, engine::LightType::Spot);
        // The car is unrotated, so ahead is world +Z. A forward z above 0.98 allows a tilt of
        // about 11 degrees from straight ahead.
        EXPECT_GT(light->Object().Forward().z, 0.98f) << "they shine ahead";
        EXPECT_GT(light->Object().LocalPosition().z, 0.7f * carTemplate->chassis.halfExtents.z) << "on the nose";
    }
    const SceneObject* tail = car->Object().FindChild("Tail Lamp L");
    ASSERT_NE(tail, nullptr);
    const MeshRenderer& tailLamp = *tail->FindComponent<MeshRenderer>();
    EXPECT_LT(tail->LocalPosition().z, -0.9f * carTemplate->chassis.halfExtents.z) << "on the tail";

    // The rows run in order on the same car, so each starts from the state the one before left.
    // The last repeats the first to show that the lamps go dark again after being lit.
    const struct {
        bool lowBeams;
        float brake;
        bool lit;        // headlights and their flares
        float tailGlow;  // at least
    } steps[] = {
        {.lowBeams = false, .brake = 0.0f, .lit = false, .tailGlow = 0.0f},  // daylight, cruising: all dark
        {.lowBeams = true, .brake = 0.0f, .lit = true, .tailGlow = 0.5f},    // low beams: tail lamps glow with them
        {.lowBeams = true, .brake = 1.0f, .lit = true, .tailGlow = 2.0f},    // braking: brighter
        {.lowBeams = false, .brake = 1.0f, .lit = false, .tailGlow = 2.0f},  // braking in daylight still shows
        {.lowBeams = false, .brake = 0.0f, .lit = false, .tailGlow = 0.0f},  // and back off
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "low beams " << step.lowBeams << ", brake " << step.brake);
        car->lowBeamHeadlightsOn = step.lowBeams;
        car->inputs.brake = step.brake;
        // The lamps follow the controller's fields as frames are stepped, so the new values need
        // frames to take effect before they are read.
        StepFrames(2);
        for (const engine::Light* light : headlights) EXPECT_EQ(light->intensity > 0.0f, step.lit);
        for (const engine::LensFlare* flare : flares) EXPECT_EQ(flare->brightness > 0.0f, step.lit);
        EXPECT_GE(tailLamp.material.emission.a, step.tailGlow);
        // At least zero would pass for any glow, so the dark rows also ask for exactly zero.
        if (step.tailGlow == 0.0f) {
            EXPECT_EQ(tailLamp.material.emission.a, 0.0f);
        }
    }
}

TEST_F(CarVisualsTest, ACarWithoutATemplateIsLeftAsItIs) {
    // A controller added by hand instead of by the spawner, so no template was ever given to it.
    SceneObject& stray = runtime.ActiveScene().CreateObject("Stray");
    auto& bare = stray.AddComponent<vehicle::VehicleController>();
    EXPECT_FALSE(content::DressCar(bare));
    // The refusal must come before anything is built: no child objects, and the controller still
    // the sole component.
    EXPECT_EQ(stray.ChildCount(), 0u);
    EXPECT_EQ(stray.ComponentCount(), 1u);
    EXPECT_TRUE(engine::Log::Contains("The car Stray has no car template to build its body from"));
}

}  // namespace
