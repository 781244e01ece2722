// Filling a track with traffic from its spawn places, switching far-away traffic off, and taking a car the player
// ran into back along its lane.

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "game/traffic/TrafficCarContainer.h"
#include "game/traffic/TrafficCarRespawn.h"
#include "game/traffic/TrafficCarsSpawner.h"
#include "game/traffic/SimpleTrafficCar.h"
#include "kits/traffic/TrafficCar.h"
#include "kits/vehicle/VehicleController.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

// The resource root is set on every call, so a test can load a template without relying on an
// earlier test having set it.
std::shared_ptr<const vehicle::CarTemplate> Car(const std::string& name) {
    engine::Resources::SetRoot(CS_TEST_RESOURCES);
    return engine::Resources::Load<vehicle::CarTemplate>("cars/" + name);
}

/// A closed lane: a long rectangle along +Z at x = 0, back along x = 20.
std::shared_ptr<const vehicle::RacingLine> Lane() {
    // Points lie 5 m apart: z runs 0 to 995 on the way out and 1000 down to 5 on the way back.
    // Neither leg repeats the other's end point, and closing the line joins (20, 0, 5) to (0, 0,
    // 0). Traffic on the x = 0 leg therefore runs along +Z.
    std::vector<vehicle::RacingLine::Point> points;
    for (float z = 0.0f; z < 1000.0f; z += 5.0f) points.push_back({{0.0f, 0.0f, z}, 40.0f});
    for (float z = 1000.0f; z > 0.0f; z -= 5.0f) points.push_back({{20.0f, 0.0f, z}, 40.0f});
    return std::make_shared<const vehicle::RacingLine>(std::move(points), /*closed=*/true);
}

class TrafficTest : public testing_support::RuntimeFixture {
protected:
    /// A spawner over `places` places 10 m apart along +Z, with the given templates.
    game::TrafficCarsSpawner& Spawner(int places, std::vector<std::string> cars = {"Corvanta"}) {
        // The places hang under a root object of their own, not under the spawner, so destroying
        // the spawner leaves them behind.
        SceneObject& container = Create("Places");
        for (int i = 0; i < places; ++i) container.CreateChild("Place " + std::to_string(i)).SetPosition({0.0f, 0.6f, 10.0f * i});
        // Nothing spawns until a frame is stepped. The fields set below, and those a test sets on
        // the returned spawner, such as the cap, are in force only if they are written before that
        // first step.
        auto& spawner = Create("Traffic").AddComponent<game::TrafficCarsSpawner>();
        spawner.spawnPointsContainer = &container;
        for (const std::string& name : cars) spawner.spawnableTrafficCars.push_back(Car(name));
        spawner.lanes = {Lane()};
        return spawner;
    }
    // Inactive objects are searched too, so a car that is switched off still counts as spawned.
    static std::vector<vehicle::VehicleController*> CarsOf(SceneObject& spawnerObject) {
        return spawnerObject.FindComponentsInChildren<vehicle::VehicleController>(engine::Inactive::Include);
    }
};

// The expected number is the smaller of the places and the cap: 20 places under a cap of 15 give
// 15 cars, 10 places give 10, and a cap of 0 gives none.
TEST_F(TrafficTest, ThereAreAsManyCarsAsTheCapAndThePlacesAllowEachOnAPlaceOfItsOwn) {
    struct Case {
        int places;
        int cap;
        std::size_t cars;
    };
    const Case cases[] = {
        {20, 15, 15},  // the default cap holds
        {10, 15, 10},  // one car a place
        {5, 0, 0},     // no traffic wanted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.places) + " places, cap " + std::to_string(c.cap));
        auto& spawner = Spawner(c.places);
        spawner.maximumVehicles = c.cap;
        StepFrames(1);
        const auto cars = CarsOf(spawner.Object());
        ASSERT_EQ(cars.size(), c.cars);
        // The places differ only in z, so z tells which place a car took. A set drops repeats: two
        // cars on one place would leave it smaller than the number of cars.
        std::set<float> placesTaken;
        for (const vehicle::VehicleController* car : cars) {
            EXPECT_EQ(car->Object().Parent()->Name(), "Traffic Vehicles");
            EXPECT_NE(car->Object().FindComponent<traffic::TrafficCar>(), nullptr);
            placesTaken.insert(car->Object().Position().z);
        }
        EXPECT_EQ(placesTaken.size(), c.cars) << "no two cars on one place";
        // Each case builds its own places and spawner. Both go before the next case, or FindRoot,
        // which looks up by name, could meet two roots called "Places".
        runtime.DestroyNow(spawner.Object());
        runtime.DestroyNow(*runtime.ActiveScene().FindRoot("Places"));
    }
}

// A place may sit at any depth, and an object that only groups others counts as one itself:
// "Street" is expected beside its child "Deep Place".
TEST_F(TrafficTest, OnlyTheActiveDescendantsOfTheContainerArePlaces) {
    auto& spawner = Spawner(0);
    SceneObject& container = *spawner.spawnPointsContainer;
    SceneObject& street = container.CreateChild("Street");
    street.CreateChild("Deep Place").SetPosition({0.0f, 0.6f, 50.0f});
    SceneObject& closed = container.CreateChild("Closed Street");
    closed.CreateChild("Place Behind A Closed Street").SetPosition({0.0f, 0.6f, 90.0f});
    // Only the parent is switched off. The child keeps its own flag, so leaving it out means
    // looking at the whole chain of parents.
    closed.SetActive(false);
    StepFrames(1);
    std::vector<std::string> names;
    for (const auto& place : spawner.SpawnPositions()) names.push_back(place->Name());
    // Sorting makes the check depend on which places were found and not on their order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Deep Place", "Street"}));
}

// With three templates, car i gets index (i + 1) % 3 of the shuffled list: car 0 takes 1, car 1
// takes 2, car 2 wraps to 0. Comparing indices rather than names keeps the test independent of how
// the shuffle fell.
TEST_F(TrafficTest, TemplatesAreTakenInTurnFromTheSecondOfTheShuffledList) {
    auto& spawner = Spawner(7, {"Corvanta", "Dunemoth", "Quillon"});
    StepFrames(1);
    const auto& shuffled = spawner.spawnableTrafficCars;  // shuffled in place
    std::vector<std::size_t> used;
    // The expected sequence holds only if the cars are found in the order they were spawned.
    const auto cars = CarsOf(spawner.Object());
    for (const vehicle::VehicleController* car : cars)
        used.push_back(static_cast<std::size_t>(std::find(shuffled.begin(), shuffled.end(), car->carTemplate) - shuffled.begin()));
    EXPECT_EQ(used, (std::vector<std::size_t>{1, 2, 0, 1, 2, 0, 1}));
}

TEST_F(TrafficTest, TheSameSeedGivesTheSameTrafficAndAnotherSeedOtherTraffic) {
    const auto layout = [&](std::uint64_t seed) {
        // The seed is set before the spawner is built and stepped, so no draw left over from the
        // previous layout can reach this one.
        engine::Random::Seed(seed);
        auto& spawner = Spawner(30);
        StepFrames(1);
        std::vector<float> poses;
        for (const vehicle::VehicleController* car : CarsOf(spawner.Object())) {
            // Two numbers go in for each car, so even indices hold positions and odd ones
            // headings. The count of turned cars below relies on that by starting at 1 and
            // stepping by 2.
            poses.push_back(car->Object().Position().z);
            poses.push_back(car->Object().Forward().z);  // +1 with the places, -1 turned round
        }
        runtime.DestroyNow(spawner.Object());
        runtime.DestroyNow(*runtime.ActiveScene().FindRoot("Places"));
        return poses;
    };
    const auto first = layout(11);
    EXPECT_EQ(layout(11), first);
    EXPECT_NE(layout(12), first);
    int turned = 0;
    for (std::size_t i = 1; i < first.size(); i += 2) turned += first[i] < 0.0f;
    EXPECT_GT(turned, 0) << "some face the other way";
    // The default cap lets 15 cars onto the 30 places, so fewer than 15 turned means at least one
    // kept its place's heading.
    EXPECT_LT(turned, 15) << "and some the way of their place";
}

TEST_F(TrafficTest, ACarIsSwitchedOffFromTheActiveDistanceOnAndBackOnWithinIt) {
    SceneObject& eye = Create("Camera");
    eye.AddComponent<engine::Camera>();
    SceneObject& holder = Create("Traffic");
    auto& container = holder.AddComponent<game::TrafficCarContainer>();
    SceneObject& car = holder.CreateChild("Car");
    car.AddComponent<traffic::TrafficCar>();
    // The container has to list the car before the distances are tried; the size check below stops
    // the test if it did not.
    StepFrames(1);
    ASSERT_EQ(container.trafficCars.size(), 1u);
    struct Case {
        float distance;
        bool shown;
    };
    // The limit of 120 m itself counts as far: 119.9 shows the car, 120 hides it. The order
    // matters, as the 5 m case comes after two hidden ones and so proves that a switched-off car
    // is still looked at and comes back.
    for (const Case c : {Case{119.9f, true}, Case{120.0f, false}, Case{300.0f, false}, Case{5.0f, true}}) {
        SCOPED_TRACE(c.distance);
        // The camera stays where it was created, so moving the car along z alone sets the
        // distance.
        car.SetPosition({0.0f, 0.0f, c.distance});
        StepFrames(1);
        EXPECT_EQ(car.ActiveSelf(), c.shown);
    }
}

TEST_F(TrafficTest, APlayerRunningIntoACarSendsItBackAlongItsLaneAfterTheDelay) {
    SceneObject& car = Create("Traffic Car");
    car.SetPosition({0.0f, 0.6f, 500.0f});
    car.AddComponent<vehicle::VehicleController>();
    car.AddComponent<traffic::TrafficCar>().lanes = {Lane()};
    auto& respawn = car.AddComponent<game::TrafficCarRespawn>();
    SceneObject& player = Create("Player Car");
    player.SetTag("Player");
    auto& playerBody = player.CreateChild("Body").AddComponent<engine::BoxCollider>();
    SceneObject& other = Create("Lamp Post");
    auto& post = other.AddComponent<engine::BoxCollider>();
    StepFrames(1);

    // The contacts are handed to the component directly, so no physics has to bring the bodies
    // together. The lamp post comes first: had it counted, the player's contact would not be the
    // one that starts the delay.
    engine::Collision byPost;
    byPost.otherCollider = &post;
    respawn.OnCollisionEnter(byPost);
    engine::Collision byPlayer;
    byPlayer.otherCollider = &playerBody;  // the player's root carries the tag, not the collider's object
    respawn.OnCollisionEnter(byPlayer);
    // The two steps bracket the delay: after 1.9 s the car has not moved, after 2.1 s in all it
    // has.
    StepSeconds(1.9);
    EXPECT_FLOAT_EQ(car.Position().z, 500.0f) << "the wreck stays where it was hit for the delay";
    StepSeconds(0.2);
    EXPECT_EQ(respawn.Respawns(), 1) << "only the player's car sends it away";
    EXPECT_NEAR(car.Position().x, 0.0f, 1e-3f) << "on its lane";
    // From z = 500 a draw of 150 to 250 m lands between z = 250 and 350, well inside the straight
    // at x = 0. That is why the x and heading checks can be so strict.
    EXPECT_GE(500.0f - car.Position().z, 150.0f - 1e-3f);
    EXPECT_LE(500.0f - car.Position().z, 250.0f + 1e-3f);
    EXPECT_GT(car.Forward().z, 0.99f) << "facing along the lane";

    // Where another car stands on the spot, it goes further back.
    SceneObject& parked = Create("Parked Car");
    parked.AddComponent<vehicle::VehicleController>();
    const float before = car.Position().z;
    engine::Random::Seed(5);
    // This repeats the draw the respawn is about to make. Seeding again below rewinds the
    // generator, so the respawn picks the same distance and aims at the parked car. Nothing else
    // may draw in between, or the prediction fails.
    const float back = engine::Random::Float(150.0f, 250.0f);
    parked.SetPosition({0.0f, 0.6f, before - back});
    engine::Random::Seed(5);
    StepFrames(1);
    respawn.OnCollisionEnter(byPlayer);
    StepSeconds(2.1);
    EXPECT_EQ(respawn.Respawns(), 2);
    // Being clear of the parked car is not enough, since a car moved forward would be clear as
    // well; the next check fixes the direction.
    EXPECT_GT(glm::distance(car.Position(), parked.Position()), 9.9f);
    EXPECT_GT(before - car.Position().z, back) << "further back than its draw";
}

TEST_F(TrafficTest, ASimpleCarRollsOnWithItsWheelsTurningButNeverPastTheStopLineGoingPlusX) {
    struct Case {
        const char* what;
        float heading;  // (deg) about up: 90 drives +x, -90 drives -x
        float startX;
        float endX;     // after 10 s at 10 m/s
    };
    // At 10 m/s for 10 s a free car covers 100 m. From 950 that would reach 1050, but the line at
    // x = 1000 holds it; from 1000 heading -x it ends at 900.
    const Case cases[] = {
        {"along +x it halts at the line", 90.0f, 950.0f, 1000.0f},
        {"along -x nothing holds it", -90.0f, 1000.0f, 900.0f},
        {"along +x short of the line it drives on", 90.0f, 0.0f, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject& object = Create("Simple Car");
        object.SetPose({c.startX, 0.0f, 5.0f}, glm::angleAxis(glm::radians(c.heading), engine::kUp));
        SceneObject& wheel = object.CreateChild("Wheel");
        auto& car = object.AddComponent<game::SimpleTrafficCar>();
        car.speed = 10.0f;
        car.wheels.emplace_back(&wheel);
        StepSeconds(10.0);
        EXPECT_NEAR(object.Position().x, c.endX, 0.5f);
        EXPECT_FLOAT_EQ(object.Position().z, 5.0f);
        EXPECT_FLOAT_EQ(car.SpawnPoint().x, c.startX);
        // The dot product is the cosine of the angle between the wheel's up and the world's. An
        // unturned wheel gives 1, and a value under 0.9999 needs a tilt of about 0.8 degrees.
        EXPECT_LT(std::fabs(glm::dot(wheel.LocalRotation() * engine::kUp, engine::kUp)), 0.9999f) << "the wheel turned";
        runtime.DestroyNow(object);
    }
}

TEST_F(TrafficTest, EveryTriggerContactSendsASimpleCarBackAlongItsRoadOnce) {
    SceneObject& object = Create("Simple Car");
    object.SetPose({0.0f, 0.0f, 0.0f}, engine::IdentityRotation());  // drives +z
    auto& car = object.AddComponent<game::SimpleTrafficCar>();
    // At rest the car moves only when a contact sends it back, so its position measures the sends
    // alone.
    car.speed = 0.0f;
    SceneObject& end = Create("Road End");
    auto& volume = end.AddComponent<engine::BoxCollider>();
    StepFrames(1);
    car.OnTriggerEnter(volume);
    const float first = -object.Position().z;
    EXPECT_GE(first, 150.0f);
    EXPECT_LE(first, 250.0f);
    car.OnTriggerEnter(volume);
    // The second distance is counted from where the first contact left the car: at z = -180 and
    // then z = -390, the sends were 180 m and 210 m.
    const float second = -object.Position().z - first;
    EXPECT_GE(second, 150.0f);
    EXPECT_LE(second, 250.0f);
    EXPECT_FLOAT_EQ(object.Position().x, 0.0f);
}

}  // namespace
