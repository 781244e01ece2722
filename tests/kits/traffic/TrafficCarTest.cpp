// A traffic car on real physics: it settles into its lane and holds it round bends, takes the lane that runs the
// way it faces, and brakes to a stop for a car standing in its lane while passing one that stands beside it.

#include "kits/traffic/TrafficCar.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Units.h"
#include "tests/kits/vehicle/VehicleTestScene.h"

namespace {

using engine::Vec3;
using vehicle::RacingLine;

/// A closed lane round a stadium: two straights of `straight` metres joined by half circles of `radius`, run
/// clockwise seen from above (turning right), starting at the origin heading +Z; `reversed` runs it the other way.
std::shared_ptr<const RacingLine> Stadium(float straight, float radius, float kmh, bool reversed = false, float shift = 0.0f) {
    std::vector<RacingLine::Point> points;
    const auto add = [&](Vec3 p) { points.push_back({p + Vec3(shift, 0.0f, 0.0f), kmh}); };
    for (float z = 0.0f; z < straight; z += 2.0f) add({0.0f, 0.0f, z});
    for (float a = 0.0f; a < engine::kPi; a += 2.0f / radius)
        add({radius - radius * std::cos(a), 0.0f, straight + radius * std::sin(a)});
    for (float z = straight; z > 0.0f; z -= 2.0f) add({2.0f * radius, 0.0f, z});
    for (float a = 0.0f; a < engine::kPi; a += 2.0f / radius)
        add({radius + radius * std::cos(a), 0.0f, -radius * std::sin(a)});
    if (reversed) std::reverse(points.begin(), points.end());
    return std::make_shared<const RacingLine>(std::move(points), /*closed=*/true);
}

class TrafficCarTest : public vehicle_testing::VehicleFixture {
protected:
    TrafficCarTest() { vehicle_testing::AddFlatGround(SceneRef()); }

    traffic::TrafficCar& Traffic(vehicle::VehicleController& car, std::vector<std::shared_ptr<const RacingLine>> lanes) {
        auto& driver = car.Object().AddComponent<traffic::TrafficCar>();
        driver.lanes = std::move(lanes);
        return driver;
    }
};

TEST_F(TrafficCarTest, ItSettlesIntoItsLaneAndHoldsItRoundTheBendsAtTheLanesSpeed) {
    const auto lane = Stadium(80.0f, 30.0f, 40.0f);
    vehicle::VehicleController& car = SpawnCar("Corvanta", 1.5f, 4.0f);  // 1.5 m off the lane
    traffic::TrafficCar& driver = Traffic(car, {lane});
    StepSeconds(6.0);
    float worst = 0.0f, fastest = 0.0f;
    const float start = driver.Progress();
    for (int frame = 0; frame < 60 * 30; ++frame) {
        StepFrames(1);
        worst = std::max(worst, std::fabs(driver.LaneOffset()));
        fastest = std::max(fastest, car.SpeedKmh());
    }
    EXPECT_EQ(driver.Lane(), lane.get());
    EXPECT_LT(worst, 0.8f) << "a lane is 3.5 m wide: it keeps well inside it, bends included";
    EXPECT_GT(fastest, 30.0f);
    EXPECT_LT(fastest, 44.0f) << "it cruises at the lane's speed, not flat out";
    EXPECT_GT(lane->Wrap(driver.Progress() - start), 0.0f);
    EXPECT_TRUE(std::isinf(driver.GapAhead())) << "the bends' far side never reads as something in the way";
}

TEST_F(TrafficCarTest, OfTwoLanesItTakesTheOneThatRunsTheWayItFaces) {
    const auto withIt = Stadium(80.0f, 30.0f, 40.0f);
    const auto against = Stadium(80.0f, 30.0f, 40.0f, /*reversed=*/true, -3.5f);
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "facing -Z" : "facing +Z");
        const engine::Quat facing = turned ? glm::angleAxis(engine::kPi, engine::kUp) : engine::IdentityRotation();
        vehicle::VehicleController& car = SpawnCar("Corvanta", -1.75f, 40.0f, facing);  // between the two lanes
        traffic::TrafficCar& driver = Traffic(car, {withIt, against});
        StepSeconds(8.0);
        EXPECT_EQ(driver.Lane(), turned ? against.get() : withIt.get());
        EXPECT_LT(std::fabs(driver.LaneOffset()), 0.8f);
        runtime.DestroyNow(car.Object());
        StepFrames(1);
    }
}

TEST_F(TrafficCarTest, ItStopsShortOfACarInItsLaneAndPassesOneBesideIt) {
    struct Case {
        const char* what;
        float x;          // (m) of the standing car's centre; the lane runs along x = 0
        bool inTheWay;
    };
    const Case cases[] = {
        {"a car stopped in the lane", 0.0f, true},
        {"a car half across the lane", 1.6f, true},
        {"a car in the next lane", 3.8f, false},
    };
    const auto lane = Stadium(300.0f, 40.0f, 45.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vehicle::VehicleController& parked = SpawnCar("Dunemoth", c.x, 90.0f);
        parked.canControl = false;  // it brakes and stays
        engine::SceneObject& stopped = parked.Object();
        stopped.SetName("Stopped Car");
        vehicle::VehicleController& car = SpawnCar("Corvanta");
        traffic::TrafficCar& driver = Traffic(car, {lane});
        auto& contacts = car.Object().AddComponent<testing_support::ContactRecorder>();
        float nearest = 1e9f;
        for (int frame = 0; frame < 60 * 20; ++frame) {
            StepFrames(1);
            const float front = car.Object().Position().z + car.carTemplate->chassis.halfExtents.z;
            const float rear = stopped.Position().z - parked.carTemplate->chassis.halfExtents.z;
            if (car.Object().Position().z < 90.0f) nearest = std::min(nearest, rear - front);
        }
        for (const auto& contact : contacts.Of("collision-enter"))
            EXPECT_NE(contact.other, "Stopped Car") << "it never touches the standing car";
        if (c.inTheWay) {
            EXPECT_LT(car.SpeedKmh(), 1.0f) << "it waits behind it";
            EXPECT_GT(nearest, 0.5f * driver.standstillGap);
            EXPECT_LT(nearest, 2.0f * driver.standstillGap);
        } else {
            EXPECT_GT(car.Object().Position().z, 120.0f) << "it drove on past";
        }
        runtime.DestroyNow(car.Object());
        runtime.DestroyNow(stopped);
        StepFrames(1);
    }
}

}  // namespace
