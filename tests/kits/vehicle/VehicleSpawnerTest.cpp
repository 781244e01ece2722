/*
 * Spawns cars from shipped templates and checks what comes back: the scene object with its body,
 * colliders and wheels, the controller's settings, the player registration and tag, and tuning
 * read from the preference store. Expected values are mostly taken from the same template the
 * spawner was given. Stored values are written before the spawn, because spawning is the step that
 * applies them. No test here steps a frame, so each check sees the car exactly as the spawner left
 * it.
 */
#include "kits/vehicle/VehicleSpawner.h"

#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/prefs/PreferenceStore.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/WheelCollider.h"
#include "tests/kits/vehicle/VehicleTestScene.h"
#include "tests/support/MemoryPrefs.h"

namespace {

using engine::PreferenceStore;
using vehicle::SpawnOptions;
using vehicle::VehicleController;
using vehicle::VehicleSpawner;

class VehicleSpawnerTest : public vehicle_testing::VehicleFixture {
protected:
    // The fixed position has three different coordinates, so a swapped or dropped axis would show
    // in the position check.
    VehicleController& SpawnStrixa(SpawnOptions options = {}) {
        return VehicleSpawner::Spawn(SceneRef(), car, {1.0f, 2.0f, 3.0f}, engine::IdentityRotation(), options);
    }

    testing_support::MemoryPrefs prefs;
    // Loaded for each test and shared with the spawner. Comparing against its fields keeps the
    // tests valid when the shipped car's numbers change.
    std::shared_ptr<const vehicle::CarTemplate> car = vehicle_testing::ShippedCar("Strixa");
};

TEST_F(VehicleSpawnerTest, BuildsBodyCollidersWheelsAndControllerFromTheTemplate) {
    VehicleController& controller = SpawnStrixa({.controllable = true, .engineRunning = true});
    engine::SceneObject& root = controller.Object();
    EXPECT_EQ(root.Name(), "Strixa");
    EXPECT_EQ(root.Parent(), nullptr);
    EXPECT_EQ(root.Position(), engine::Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(root.Tag(), "Untagged") << "tagging is the caller's, unless asked for";

    const auto* body = root.FindComponent<engine::RigidBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->mass, car->chassis.mass);
    EXPECT_EQ(body->centerOfMassOffset, car->chassis.centreOfMassOffset);
    // Inactive objects are included so that no collider escapes the count. The order matters too:
    // index 0 is the body box and index 1 the cabin.
    const auto colliders = root.FindComponentsInChildren<engine::BoxCollider>(engine::Inactive::Include);
    ASSERT_EQ(colliders.size(), 2u) << "body and cabin";
    // The template holds half sizes and the collider full ones, so a half extent of 0.9 must
    // become a size of 1.8.
    EXPECT_EQ(colliders[0]->size, car->chassis.halfExtents * 2.0f);
    EXPECT_EQ(colliders[1]->Object().Name(), "Cabin");

    // The order is the index contract between template and controller: front left, front right,
    // rear left, rear right.
    const char* names[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    for (std::size_t i = 0; i < 4; ++i) {
        // Stops the test on a missing wheel, since the checks below dereference it.
        ASSERT_TRUE(controller.wheels[i]) << i;
        EXPECT_EQ(controller.wheels[i]->Object().Name(), names[i]);
        EXPECT_EQ(controller.wheels[i]->Object().Parent(), &root);
        EXPECT_EQ(controller.wheels[i]->Object().LocalPosition(), car->wheels[i].position);
        EXPECT_EQ(controller.wheels[i]->radius, car->wheelRadius);
    }
    EXPECT_TRUE(controller.canControl);
    EXPECT_TRUE(controller.engineRunning);
    EXPECT_EQ(controller.maxspeed, car->topSpeed);
    EXPECT_EQ(controller.tractionHelperStrength, car->tractionAssistance);
    EXPECT_EQ(controller.brakeTorque, car->brakeTorque);

    const auto& lone = VehicleSpawner::Spawn(SceneRef(), car, {}, engine::IdentityRotation(), {.cabinCollider = false});
    EXPECT_EQ(lone.Object().FindComponentsInChildren<engine::BoxCollider>(engine::Inactive::Include).size(), 1u);
}

TEST_F(VehicleSpawnerTest, RegisteringMakesThePlayerVehicleAndTagsIt) {
    VehicleController& first = SpawnStrixa({.registerAsPlayer = true});
    EXPECT_EQ(VehicleSpawner::PlayerVehicle(), &first);
    EXPECT_EQ(first.Object().Tag(), "Player");
    // Registering through the options does not imply control; `controllable` has to be asked for
    // separately.
    EXPECT_FALSE(first.canControl);

    VehicleController& second = SpawnStrixa();
    EXPECT_EQ(VehicleSpawner::PlayerVehicle(), &first) << "spawning alone does not register";
    VehicleSpawner::RegisterPlayerVehicle(second, true, true);
    EXPECT_EQ(VehicleSpawner::PlayerVehicle(), &second);
    EXPECT_TRUE(second.canControl);
    EXPECT_TRUE(second.engineRunning);
    EXPECT_EQ(second.Object().Tag(), "Player");

    EXPECT_EQ(SpawnStrixa({.tagAsPlayer = true}).Object().Tag(), "Player");

    // Null here rules out two fallbacks: `first` is still alive but is not restored as the player,
    // and the car spawned just above with only `tagAsPlayer` was never registered. `second` is a
    // dangling reference from here on.
    runtime.DestroyNow(second.Object());
    EXPECT_EQ(VehicleSpawner::PlayerVehicle(), nullptr) << "a destroyed player vehicle is not handed out";
}

TEST_F(VehicleSpawnerTest, StoredTuningIsAppliedOnSpawnAndStoresRoundTrip) {
    PreferenceStore::SetFloat("Strixa.Tuning.TopSpeed", 180.0f);
    PreferenceStore::SetFloat("Strixa.Tuning.TractionAssistance", 0.8f);
    // Unlike the tuning keys above, which start with the car's name, this key is one setting for
    // all cars; 0 means off.
    PreferenceStore::SetInt(VehicleSpawner::kCounterSteerAssistKey, 0);
    VehicleController& tuned = SpawnStrixa();
    EXPECT_EQ(tuned.maxspeed, 180.0f);
    EXPECT_EQ(tuned.tractionHelperStrength, 0.8f);
    EXPECT_EQ(tuned.brakeTorque, car->brakeTorque) << "absent keys keep the template's value";
    EXPECT_FALSE(tuned.counterSteerAssist);

    // Holds because stored values replace the fields instead of scaling or adding to them.
    VehicleSpawner::ApplyStoredTuning(tuned);
    EXPECT_EQ(tuned.maxspeed, 180.0f) << "applying twice gives the same";

    tuned.brakeTorque = 3100.0f;
    ASSERT_TRUE(VehicleSpawner::StoreTuning(tuned));
    EXPECT_EQ(PreferenceStore::GetFloat(VehicleSpawner::TuningKey("Strixa", "BrakeTorque")), 3100.0f);
    // Closes the loop: the 3100 written from one controller reaches a newly spawned car of the
    // same name.
    EXPECT_EQ(SpawnStrixa().brakeTorque, 3100.0f);
    // Another car's keys are its own.
    EXPECT_EQ(VehicleSpawner::Spawn(SceneRef(), vehicle_testing::ShippedCar("Quillon"), {}, engine::IdentityRotation())
                  .maxspeed,
              vehicle_testing::ShippedCar("Quillon")->topSpeed);
}

// A damaged save must not hand a car an impossible tuning: each bad value is logged and the template's kept.
struct BadTuning {
    const char* what;
    // A function, not a value, so that the write happens inside the test body once the fixture
    // exists, not while the table is being built.
    std::function<void()> store;
    const char* warning;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `BadTuning`. Without it, a failing case would be printed as raw bytes.
void PrintTo(const BadTuning& c, std::ostream* os) { *os << c.what; }

// A suite of its own, because parameterised tests need the parameter interface, which the plain
// fixture lacks.
class StoredTuningDamage : public VehicleSpawnerTest, public ::testing::WithParamInterface<BadTuning> {};

TEST_P(StoredTuningDamage, IsIgnoredWithAWarning) {
    GetParam().store();
    VehicleController& controller = SpawnStrixa();
    // All four settings are checked for every row, so one bad value must not disturb the other
    // three either.
    EXPECT_EQ(controller.maxspeed, car->topSpeed) << GetParam().what;
    EXPECT_EQ(controller.tractionHelperStrength, car->tractionAssistance) << GetParam().what;
    EXPECT_EQ(controller.brakeTorque, car->brakeTorque) << GetParam().what;
    EXPECT_TRUE(controller.counterSteerAssist) << GetParam().what;
    EXPECT_TRUE(engine::Log::Contains(GetParam().warning))
        << GetParam().what << ": " << ::testing::PrintToString(engine::Log::Messages(engine::LogLevel::Warning));
}

// Each row breaks one key. Storing a traction of 1.5, for example, falls outside 0..1, so the car
// keeps the template's traction and the log names the key, the value and the range. Text and NaN
// share one message. The brake torque of 1e9 is exact as a float, which is why the warning can be
// matched with all its digits.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredTuningDamage,
    ::testing::Values(
        BadTuning{"negative top speed", [] { PreferenceStore::SetFloat("Strixa.Tuning.TopSpeed", -5.0f); },
                  "Ignoring stored Strixa.Tuning.TopSpeed: -5 is outside 1..600"},
        BadTuning{"top speed not a number",
                  [] { PreferenceStore::SetFloat("Strixa.Tuning.TopSpeed", std::numeric_limits<float>::quiet_NaN()); },
                  "Ignoring stored Strixa.Tuning.TopSpeed: not a number"},
        BadTuning{"top speed stored as text", [] { PreferenceStore::SetString("Strixa.Tuning.TopSpeed", "fast"); },
                  "Ignoring stored Strixa.Tuning.TopSpeed: not a number"},
        BadTuning{"traction above one", [] { PreferenceStore::SetFloat("Strixa.Tuning.TractionAssistance", 1.5f); },
                  "Ignoring stored Strixa.Tuning.TractionAssistance: 1.5 is outside 0..1"},
        BadTuning{"huge brake torque", [] { PreferenceStore::SetFloat("Strixa.Tuning.BrakeTorque", 1e9f); },
                  "Ignoring stored Strixa.Tuning.BrakeTorque: 1000000000 is outside 1..50000"},
        BadTuning{"assist neither on nor off", [] { PreferenceStore::SetInt(vehicle::VehicleSpawner::kCounterSteerAssistKey, 7); },
                  "Ignoring stored Vehicle.CounterSteerAssist: 7 is neither 0 nor 1"}));

}  // namespace
