/*
 * Checks that a car's tyre smoke, skid marks, squeal and engine note follow the state of its
 * vehicle. The tyre tests drive a scripted car: its drift flag, rear wheels and yaw are set first,
 * then each frame moves it and steps the runtime, and the test reads the particles, mark segments
 * or audio source that result. Smoke and marks go to components the test hands to the car, to ones
 * shared by the scene, or to ones the car adds to itself. The engine test spawns a car on the
 * physics ground instead, because its loops are compared with the revs it reports. Sound clips sit
 * in a global registry, filled before a test body runs and emptied after it.
 */
#include "content/visuals/CarEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioClips.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Resources.h"
#include "engine/render/SkidMarks.h"
#include "engine/render/SmokeParticles.h"
#include "game/shared/GameMixerGroups.h"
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
        for (const char* name : {"tyre/squeal"})
            engine::AudioClips::Register(name, std::make_shared<engine::AudioClip>(name, 1, 8000, std::vector<float>(8000, 0.0f)));
    }
    // The registry outlives a test, so clearing it here keeps one test's clips from being found by
    // the next.
    ~CarSounds() { engine::AudioClips::Clear(); }  // the engines' loops too, which each car registers
};

/// A scripted car whose wheels the test poses as the vehicle would: grounded, with a skid, touching the road
/// below the wheel; it rolls forward 0.5 m a frame (108 km/h), turned `yaw` away from where it goes.
struct ScriptedCar {
    // The scene owns the object and its components; these are plain pointers. When a ScriptedCar
    // goes out of scope its object stays in the scene and is still stepped, which is why table
    // tests place each row's car elsewhere.
    SceneObject* object = nullptr;
    testing_support::ScriptedVehicle* vehicle = nullptr;
    content::CarEffects* effects = nullptr;
    std::vector<vehicle::WheelCollider*> wheels;

    ScriptedCar(engine::Scene& scene, const std::string& name, Vec3 start) {
        object = &scene.CreateObject(name);
        object->SetPosition(start);
        vehicle = &object->AddComponent<testing_support::ScriptedVehicle>();
        vehicle->engineRunning = true;
        vehicle->speedKmh = 108.0f;
        // `Roll` moves the car along world z whichever way the body faces, so the yaw given to
        // `Set` is the angle between heading and travel, the slip angle.
        vehicle->slipFromMovement = true;
        // The order matters: 0 and 1 are the front wheels (z 1.4), 2 and 3 the rear ones (z -1.3).
        // `Set` and the checks on `wheels[2]` depend on it, and the vehicle gets its wheels in the
        // same order.
        const Vec3 layout[4] = {{-0.8f, -0.3f, 1.4f}, {0.8f, -0.3f, 1.4f}, {-0.8f, -0.3f, -1.3f}, {0.8f, -0.3f, -1.3f}};
        for (std::size_t i = 0; i < 4; ++i) {
            SceneObject& wheel = object->CreateChild("Wheel " + std::to_string(i));
            wheel.SetLocalPosition(layout[i]);
            wheels.push_back(&wheel.AddComponent<vehicle::WheelCollider>());
            vehicle->wheels[i] = wheels.back();
        }
        // Added last, so the vehicle and its four wheels are in place before the effects exist.
        effects = &object->AddComponent<content::CarEffects>();
    }

    // `yaw` is in radians and is turned into degrees for the rotation, so 0.35 becomes about 20
    // degrees. Only the rear wheels change; the front ones keep their initial skid and grounding.
    // Contact points are not updated here, so a `Roll` has to follow before the next step.
    void Set(bool drifting, float rearSkid, bool grounded = true, float yaw = 0.0f) {
        vehicle->drifting = drifting;
        object->SetRotation(engine::RotationFromEulerDegrees({0.0f, yaw * 57.29578f, 0.0f}));
        for (std::size_t i = 2; i < 4; ++i) {
            wheels[i]->skid = rearSkid;
            wheels[i]->grounded = grounded;
        }
    }
    /// One frame's travel, then the contact points under the wheels' new positions.
    void Roll() {
        // The body moves first because the wheels are its children and their world positions come
        // from it. From a start height of 0.6 a wheel sits at 0.3 and its contact at -0.03, so
        // checks compare heights with `contactPoint`, not with zero.
        object->SetPosition(object->Position() + Vec3(0.0f, 0.0f, 0.5f));
        for (vehicle::WheelCollider* wheel : wheels) wheel->contactPoint = wheel->Object().Position() - Vec3(0.0f, 0.33f, 0.0f);
    }
};

class CarEffectsTest : public testing_support::RuntimeFixture {
protected:
    // Rolls before each step, so every frame sees fresh contact points. It steps the whole runtime
    // but moves only this car; a test with two moving cars has to roll both itself before one
    // step.
    void Drive(ScriptedCar& car, int frames) {
        for (int i = 0; i < frames; ++i) {
            car.Roll();
            runtime.Step(kFrame);
        }
    }
    /// The scene's shared tyre effects, as a track scene has them.
    void AddSceneEffects() {
        // `smoke` and `marks` stay null unless a test calls this, and it is called before the cars
        // are created so that they find shared effects in the scene.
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
    // Either a drift or a strong rear skid is enough, as the second and third rows show, but a
    // skid of 0.2 is not, and without ground contact neither counts.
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
        // Each row gets its own smoke and marks. Cars of earlier rows are still in the scene and
        // may still be sliding, so shared components would carry their output into this row's
        // checks.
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
                // The car runs straight, so its rear tyres stay 0.8 m either side of its middle;
                // the 0.2 m tolerance leaves room for the mark's width.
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
    // The count may only stay level or fall, from the first gripping frame on: old puffs may fade
    // but no new ones may come.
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
    // The first drift ends with the car at z 15 and thirty gripping frames take it to 30. A new
    // mark starts under the rear wheels at about 29, beyond the limit of 25, while one joined to
    // the old mark would start near 13.7.
    for (std::size_t i = first; i < marks->Segments().size(); ++i)
        EXPECT_GT(marks->Segments()[i].a0.z, driftEnd + 10.0f) << "segment " << i << " bridges the gap between two drifts";
}

TEST_F(CarEffectsTest, TwoCarsLeaveMarksOfTheirOwnInTheSharedScene) {
    AddSceneEffects();
    ScriptedCar left(runtime.ActiveScene(), "Left", {-3.0f, 0.6f, 0.0f});
    ScriptedCar right(runtime.ActiveScene(), "Right", {3.0f, 0.6f, 0.0f});
    left.Set(true, 0.7f);
    right.Set(true, 0.7f);
    // Both cars move before the single step, so their marks grow in the same frames and a mix-up
    // between them would show. Their nearest tyres are 4.4 m apart and one car's own pair 1.6 m,
    // so the 0.5 m limit below catches a join of either kind.
    for (int frame = 0; frame < 20; ++frame) {
        left.Roll();
        right.Roll();
        runtime.Step(kFrame);
    }
    ASSERT_GT(marks->Segments().size(), 60u);
    for (const engine::SkidMarks::Segment& s : marks->Segments())
        EXPECT_LT(std::abs(s.b0.x - s.a0.x), 0.5f) << "a mark joins one car's tyre to another's";
}

// The squeal means "sliding sideways": the body's slip at speed, not a spinning or locked tyre running straight.
TEST_F(CarEffectsTest, TheSquealSaysTheCarSlidesAndGrowsWithHowHard) {
    // Every row is marked as drifting, so that flag alone must not bring the squeal. A slip of
    // 0.08 rad (under 5 degrees) stays silent and 0.35 (20 degrees) is heard, unless the rear is
    // in the air. The last row slips more still but reports only 7 km/h.
    const struct {
        const char* what;
        float slip;      ///< (rad) the body's slip angle
        float rearSkid;
        bool grounded;
        float speedKmh;
        bool squeals;
    } cases[] = {
        {.what = "gripping", .slip = 0.0f, .rearSkid = 0.0f, .grounded = true, .speedKmh = 108.0f, .squeals = false},
        {.what = "wheelspin running straight", .slip = 0.02f, .rearSkid = 1.0f, .grounded = true, .speedKmh = 108.0f,
         .squeals = false},
        {.what = "a light slip", .slip = 0.08f, .rearSkid = 0.3f, .grounded = true, .speedKmh = 108.0f, .squeals = false},
        {.what = "sliding", .slip = 0.35f, .rearSkid = 0.6f, .grounded = true, .speedKmh = 108.0f, .squeals = true},
        {.what = "sliding with the rear in the air", .slip = 0.35f, .rearSkid = 0.6f, .grounded = false,
         .speedKmh = 108.0f, .squeals = false},
        {.what = "turning round at walking pace", .slip = 0.6f, .rearSkid = 1.0f, .grounded = true, .speedKmh = 7.0f,
         .squeals = false},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedCar car(runtime.ActiveScene(), std::string("Car ") + c.what, {10.0f * static_cast<float>(row++), 0.6f, 0.0f});
        // Only the reported speed changes; `Roll` still moves the car half a metre a frame.
        car.vehicle->speedKmh = c.speedKmh;
        car.Set(true, c.rearSkid, c.grounded, c.slip);
        Drive(car, 40);
        ASSERT_TRUE(car.effects->tyreSqueal);
        const engine::AudioSource& squeal = *car.effects->tyreSqueal;
        // A source that still plays below a volume of 0.01 counts as silent.
        EXPECT_EQ(squeal.IsPlaying() && squeal.volume >= 0.01f, c.squeals) << "volume " << squeal.volume;
    }
}

TEST_F(CarEffectsTest, AHarderSlideSquealsLouderAndHigherAndTheEndOfASlideGlidesDown) {
    ScriptedCar car(runtime.ActiveScene(), "Car", {0.0f, 0.6f, 0.0f});
    // The squeal source is looked up only after a frame has run with the car in the scene.
    StepFrames(1);
    ASSERT_TRUE(car.effects->tyreSqueal);
    engine::AudioSource& squeal = *car.effects->tyreSqueal;
    EXPECT_FALSE(squeal.IsPlaying()) << "quiet while the tyres grip";

    car.Set(true, 0.6f, true, 0.25f);
    Drive(car, 60);
    ASSERT_TRUE(squeal.IsPlaying());
    EXPECT_TRUE(squeal.loop);
    EXPECT_EQ(squeal.clip, engine::AudioClips::Get("tyre/squeal"));
    // Copied by value, because `squeal` refers to the live source and changes during the harder
    // slide.
    const float moderate = squeal.volume, moderatePitch = squeal.pitch;
    car.Set(true, 1.0f, true, 0.6f);
    Drive(car, 60);
    EXPECT_GT(squeal.volume, moderate + 0.1f) << "a harder slide squeals louder";
    EXPECT_GT(squeal.pitch, moderatePitch);

    // The slide ends at once: the pitch comes down as the volume does, never in a jump while it is heard.
    car.Set(false, 0.0f, true, 0.0f);
    float pitch = squeal.pitch;
    double largestStep = 0.0;
    for (int frame = 0; frame < 60; ++frame) {
        Drive(car, 1);
        // Twelve times the base-2 logarithm of the ratio gives semitones: a fall from 1.00 to 0.95
        // is about 0.9 and passes, one from 1.2 to 1.1 is about 1.5 and fails. Frames in which the
        // source has stopped are left out, since a jump there is not heard.
        if (squeal.IsPlaying()) largestStep = std::max(largestStep, std::abs(12.0 * std::log2(squeal.pitch / pitch)));
        pitch = squeal.pitch;
    }
    EXPECT_LE(largestStep, 1.0) << "semitones in one frame";
    // Without this, a pitch that never moved would pass the limit above.
    EXPECT_GT(largestStep, 0.0);
    EXPECT_FALSE(squeal.IsPlaying());
}

TEST_F(CarEffectsTest, ACarWithoutSceneEffectsBringsItsOwn) {
    // No scene effects are added here, so the car has to supply them. It does so only at the first
    // slide, and on its own object, where `FindComponent` looks.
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

TEST_F(CarEngineSoundTest, TheLoopsOfTheBandAroundTheRevsPlayAndTheThrottleBringsTheLoadedOnesIn) {
    // The root has to be set before the template is loaded from it.
    engine::Resources::SetRoot(CS_TEST_RESOURCES);
    const auto carTemplate = engine::Resources::Load<vehicle::CarTemplate>("cars/Corvanta");
    ASSERT_NE(carTemplate, nullptr);
    Ground();
    vehicle::VehicleController& car = vehicle::VehicleSpawner::Spawn(
        SceneRef(), carTemplate, {0.0f, 0.7f, 0.0f}, engine::IdentityRotation(), {.controllable = true, .engineRunning = true});
    auto& effects = car.Object().AddComponent<content::CarEffects>();
    // Gives the car time to settle on the ground and the engine to idle before its layers are
    // read.
    StepSeconds(1.0);
    const auto& layers = effects.EngineLayers();
    const std::vector<float>& bands = effects.EngineBandRpms();
    // Layers come in pairs, one pair per band: even indices are the loops on the throttle, odd
    // ones those off it, so layer 5 is band 2 off the throttle. `heard` relies on this when it
    // reads `bands[i / 2]`.
    ASSERT_EQ(layers.size(), 2 * bands.size());
    ASSERT_GE(bands.size(), 4u);
    EXPECT_NEAR(bands.front(), carTemplate->powertrain.idleRpm, 20.0f);
    EXPECT_NEAR(bands.back(), carTemplate->powertrain.maxRpm, 50.0f);
    EXPECT_EQ(layers[0]->clip, engine::AudioClips::Get("engine/Corvanta/0/on"));
    // Heard where the car is: panned, fading with distance and shifted by its speed, as traffic passes.
    for (const engine::AudioSource* sound : {layers[0].Get(), effects.tyreSqueal.Get()}) {
        EXPECT_EQ(sound->spatialBlend, 1.0f);
        EXPECT_GT(sound->dopplerLevel, 0.0f);
        EXPECT_GE(sound->maxDistance, 200.0f);
        EXPECT_EQ(sound->outputMixerGroup, game::GameMixerGroups::Effects());
    }

    // Which loops play, how loud (on and off the throttle together) and at what pitch.
    const auto heard = [&](bool onLoad) {
        float gain = 0.0f;
        for (std::size_t i = onLoad ? 0 : 1; i < layers.size(); i += 2) {
            const engine::AudioSource& layer = *layers[i];
            if (!layer.IsPlaying()) continue;
            gain += layer.volume * layer.volume;
            const float band = bands[i / 2];
            EXPECT_NEAR(layer.pitch * band, car.EngineRpm(), 0.1f * car.EngineRpm()) << "band " << band;
            EXPECT_LT(std::abs(std::log2(layer.pitch)), 0.75f) << "a loop pitched far from its band";
        }
        return std::sqrt(gain);
    };
    // Kept as a number so that the revs under throttle can be compared with it later.
    const float idleRpm = car.EngineRpm();
    EXPECT_GT(heard(false), 0.9f * effects.engineVolume) << "idling: off the throttle";
    EXPECT_LT(heard(true), 0.1f);
    int playing = 0;
    for (const auto& layer : layers) playing += layer->IsPlaying();
    // Four is two neighbouring bands with an on and an off loop each.
    EXPECT_LE(playing, 4);

    car.inputs.throttle = 1.0f;
    StepSeconds(1.0);
    // Stops the test if the revs did not rise, since the loudness check below would then say
    // nothing about the higher bands.
    ASSERT_GT(car.EngineRpm(), idleRpm + 1500.0f) << "the car did not rev";
    EXPECT_GT(heard(true), 0.8f * effects.engineVolume) << "on the throttle: the loaded loops";
    playing = 0;
    for (const auto& layer : layers) playing += layer->IsPlaying();
    EXPECT_LE(playing, 4) << "only the bands either side of the revs";

    car.engineRunning = false;
    car.inputs.throttle = 0.0f;
    StepSeconds(2.0);
    // After two seconds the loops have to be stopped, not merely turned down.
    for (const auto& layer : layers) EXPECT_FALSE(layer->IsPlaying());

}

}  // namespace
