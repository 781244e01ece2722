#include "content/visuals/CarEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioClips.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Resources.h"
#include "engine/render/SkidMarks.h"
#include "engine/render/SmokeParticles.h"
#include "kits/vehicle/CarTemplate.h"
#include "kits/vehicle/VehicleSpawner.h"
#include "kits/vehicle/WheelCollider.h"
#include "tests/game/race/support/ScriptedVehicle.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/PhysicsFixture.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

/// Registers short silent loops under the names the car plays, so its sources really start.
class CarSounds {
public:
    CarSounds() {
        for (const char* name : {"engine/loop", "tyre/squeal"})
            engine::AudioClips::Register(name, std::make_shared<engine::AudioClip>(name, 1, 8000, std::vector<float>(8000, 0.0f)));
    }
    ~CarSounds() { engine::AudioClips::Clear(); }
};

/// A scripted car whose wheels the test poses as the vehicle would: grounded, with a skid, touching the road
/// below the wheel; it rolls forward 0.5 m a frame (108 km/h).
struct ScriptedCar {
    SceneObject* object = nullptr;
    testing_support::ScriptedVehicle* vehicle = nullptr;
    content::CarEffects* effects = nullptr;
    std::vector<vehicle::WheelCollider*> wheels;

    ScriptedCar(engine::Scene& scene, const std::string& name, Vec3 start) {
        object = &scene.CreateObject(name);
        object->SetPosition(start);
        vehicle = &object->AddComponent<testing_support::ScriptedVehicle>();
        vehicle->engineRunning = true;
        const Vec3 layout[4] = {{-0.8f, -0.3f, 1.4f}, {0.8f, -0.3f, 1.4f}, {-0.8f, -0.3f, -1.3f}, {0.8f, -0.3f, -1.3f}};
        for (std::size_t i = 0; i < 4; ++i) {
            SceneObject& wheel = object->CreateChild("Wheel " + std::to_string(i));
            wheel.SetLocalPosition(layout[i]);
            wheels.push_back(&wheel.AddComponent<vehicle::WheelCollider>());
            vehicle->wheels[i] = wheels.back();
        }
        effects = &object->AddComponent<content::CarEffects>();
    }

    void Set(bool drifting, float rearSkid, bool grounded = true) {
        vehicle->drifting = drifting;
        for (std::size_t i = 2; i < 4; ++i) {
            wheels[i]->skid = rearSkid;
            wheels[i]->grounded = grounded;
        }
    }
    /// One frame's travel, then the contact points under the wheels' new positions.
    void Roll() {
        object->SetPosition(object->Position() + Vec3(0.0f, 0.0f, 0.5f));
        for (vehicle::WheelCollider* wheel : wheels) wheel->contactPoint = wheel->Object().Position() - Vec3(0.0f, 0.33f, 0.0f);
    }
};

class CarEffectsTest : public testing_support::RuntimeFixture {
protected:
    void Drive(ScriptedCar& car, int frames) {
        for (int i = 0; i < frames; ++i) {
            car.Roll();
            runtime.Step(kFrame);
        }
    }
    /// The scene's shared tyre effects, as a track scene has them.
    void AddSceneEffects() {
        SceneObject& effects = Create("Tyre Effects");
        smoke = &effects.AddComponent<engine::SmokeParticles>();
        marks = &effects.AddComponent<engine::SkidMarks>();
    }

    testing_support::LogCapture log;
    CarSounds sounds;
    engine::SmokeParticles* smoke = nullptr;
    engine::SkidMarks* marks = nullptr;
};

TEST_F(CarEffectsTest, SmokeAndSkidMarksComeOnlyFromSlidingRearTyres) {
    const struct {
        const char* what;
        bool drifting;
        float rearSkid;  ///< the rear wheels' skid
        bool grounded;   ///< the rear wheels touch the road
        bool marks;      ///< smoke and skid marks come
    } cases[] = {
        {.what = "gripping", .drifting = false, .rearSkid = 0.0f, .grounded = true, .marks = false},
        {.what = "drifting", .drifting = true, .rearSkid = 0.0f, .grounded = true, .marks = true},
        {.what = "spinning the rear wheels", .drifting = false, .rearSkid = 0.9f, .grounded = true, .marks = true},
        {.what = "a light scrub is no slide", .drifting = false, .rearSkid = 0.2f, .grounded = true, .marks = false},
        {.what = "drifting with the rear in the air", .drifting = true, .rearSkid = 0.8f, .grounded = false,
         .marks = false},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedCar car(runtime.ActiveScene(), std::string("Car ") + c.what, {10.0f * static_cast<float>(row++), 0.6f, 0.0f});
        SceneObject& own = Create(std::string("Effects ") + c.what);
        auto& rowSmoke = own.AddComponent<engine::SmokeParticles>();
        auto& rowMarks = own.AddComponent<engine::SkidMarks>();
        car.effects->smoke = &rowSmoke;
        car.effects->skidMarks = &rowMarks;
        car.Set(c.drifting, c.rearSkid, c.grounded);
        Drive(car, 30);
        EXPECT_EQ(!rowSmoke.Particles().empty(), c.marks);
        EXPECT_EQ(!rowMarks.Segments().empty(), c.marks);
        EXPECT_EQ(car.effects->RearSlide(0) > 0.0f, c.marks);
        if (c.marks) {
            // Marks lie on the road under the rear wheels and stretch along the car's path.
            for (const engine::SkidMarks::Segment& s : rowMarks.Segments()) {
                EXPECT_NEAR(s.a0.y, car.wheels[2]->contactPoint.y, 0.05f);
                EXPECT_NEAR(std::abs(s.a0.x - car.object->Position().x), 0.8f, 0.2f);
            }
            EXPECT_GT(rowMarks.Segments().size(), 40u) << "two tyres, 30 frames of half a metre";
        }
    }
}

TEST_F(CarEffectsTest, AMarkEndsWithTheDriftAndTheNextDriftStartsANewOne) {
    AddSceneEffects();
    ScriptedCar car(runtime.ActiveScene(), "Car", {0.0f, 0.6f, 0.0f});
    car.Set(true, 0.7f);
    Drive(car, 30);
    const std::size_t first = marks->Segments().size();
    ASSERT_GT(first, 0u);
    const float driftEnd = car.object->Position().z;

    car.Set(false, 0.0f);
    std::size_t puffs = smoke->Particles().size();
    for (int frame = 0; frame < 30; ++frame) {
        Drive(car, 1);
        EXPECT_LE(smoke->Particles().size(), puffs) << "smoke after the drift ended, frame " << frame;
        puffs = smoke->Particles().size();
    }
    EXPECT_EQ(marks->Segments().size(), first) << "the mark went on after the drift";
    EXPECT_EQ(car.effects->RearSlide(0), 0.0f);

    car.Set(true, 0.7f);
    Drive(car, 10);
    ASSERT_GT(marks->Segments().size(), first);
    for (std::size_t i = first; i < marks->Segments().size(); ++i)
        EXPECT_GT(marks->Segments()[i].a0.z, driftEnd + 10.0f) << "segment " << i << " bridges the gap between two drifts";
}

TEST_F(CarEffectsTest, TwoCarsLeaveMarksOfTheirOwnInTheSharedScene) {
    AddSceneEffects();
    ScriptedCar left(runtime.ActiveScene(), "Left", {-3.0f, 0.6f, 0.0f});
    ScriptedCar right(runtime.ActiveScene(), "Right", {3.0f, 0.6f, 0.0f});
    left.Set(true, 0.7f);
    right.Set(true, 0.7f);
    for (int frame = 0; frame < 20; ++frame) {
        left.Roll();
        right.Roll();
        runtime.Step(kFrame);
    }
    ASSERT_GT(marks->Segments().size(), 60u);
    for (const engine::SkidMarks::Segment& s : marks->Segments())
        EXPECT_LT(std::abs(s.b0.x - s.a0.x), 0.5f) << "a mark joins one car's tyre to another's";
}

TEST_F(CarEffectsTest, TheSquealFollowsTheSlipWhileDriftingAndFadesAfter) {
    ScriptedCar car(runtime.ActiveScene(), "Car", {0.0f, 0.6f, 0.0f});
    StepFrames(1);
    ASSERT_TRUE(car.effects->tyreSqueal);
    engine::AudioSource& squeal = *car.effects->tyreSqueal;
    EXPECT_FALSE(squeal.IsPlaying()) << "quiet while the tyres grip";

    car.Set(true, 0.6f);
    Drive(car, 60);
    EXPECT_TRUE(squeal.IsPlaying());
    EXPECT_TRUE(squeal.loop);
    EXPECT_EQ(squeal.clip, engine::AudioClips::Get("tyre/squeal"));
    const float moderate = squeal.volume;
    car.Set(true, 1.0f);
    Drive(car, 60);
    EXPECT_GT(squeal.volume, moderate + 0.1f) << "a harder slide squeals louder";

    car.Set(false, 0.0f);
    Drive(car, 60);
    EXPECT_LT(squeal.volume, 0.01f);
    EXPECT_FALSE(squeal.IsPlaying());
}

TEST_F(CarEffectsTest, ACarWithoutSceneEffectsBringsItsOwn) {
    ScriptedCar car(runtime.ActiveScene(), "Garage Car", {0.0f, 0.6f, 0.0f});
    Drive(car, 10);
    EXPECT_EQ(car.object->FindComponent<engine::SmokeParticles>(), nullptr) << "a parked car needs no smoke";
    car.Set(true, 0.8f);
    Drive(car, 10);
    const engine::SmokeParticles* own = car.object->FindComponent<engine::SmokeParticles>();
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(own->Particles().empty());
    ASSERT_NE(car.object->FindComponent<engine::SkidMarks>(), nullptr);
    EXPECT_FALSE(car.object->FindComponent<engine::SkidMarks>()->Segments().empty());
}

/// The engine note on a real car on the physics world: it follows the revs the powertrain reports.
class CarEngineSoundTest : public testing_support::PhysicsFixture {
protected:
    testing_support::LogCapture log;
    testing_support::MemoryPrefs prefs;
    CarSounds sounds;
};

TEST_F(CarEngineSoundTest, ThePitchRisesWithTheRevsAndTheSoundStopsWithTheEngine) {
    engine::Resources::SetRoot(CS_TEST_RESOURCES);
    const auto carTemplate = engine::Resources::Load<vehicle::CarTemplate>("cars/Corvanta");
    ASSERT_NE(carTemplate, nullptr);
    Ground();
    vehicle::VehicleController& car = vehicle::VehicleSpawner::Spawn(
        SceneRef(), carTemplate, {0.0f, 0.7f, 0.0f}, engine::IdentityRotation(), {.controllable = true, .engineRunning = true});
    auto& effects = car.Object().AddComponent<content::CarEffects>();
    StepSeconds(1.0);
    ASSERT_TRUE(effects.engineSound);
    engine::AudioSource& engineSound = *effects.engineSound;
    EXPECT_TRUE(engineSound.IsPlaying());
    EXPECT_EQ(engineSound.clip, engine::AudioClips::Get("engine/loop"));
    const float idleRpm = car.EngineRpm();
    const float idlePitch = engineSound.pitch;
    EXPECT_NEAR(idlePitch, std::max(idleRpm / effects.engineLoopRpm, effects.minEnginePitch), 0.02f);

    car.inputs.throttle = 1.0f;
    StepSeconds(1.0);
    ASSERT_GT(car.EngineRpm(), idleRpm + 1500.0f) << "the car did not rev";
    EXPECT_NEAR(engineSound.pitch, car.EngineRpm() / effects.engineLoopRpm, 0.15f);
    EXPECT_GT(engineSound.pitch, idlePitch + 0.3f);
    EXPECT_GT(engineSound.volume, effects.engineVolume) << "louder on the throttle";

    car.engineRunning = false;
    car.inputs.throttle = 0.0f;
    StepSeconds(2.0);
    EXPECT_FALSE(engineSound.IsPlaying());
}

}  // namespace
