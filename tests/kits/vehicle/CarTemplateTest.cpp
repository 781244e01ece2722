#include "kits/vehicle/CarTemplate.h"

#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "tests/support/ResourceFixture.h"

namespace {

using nlohmann::json;
using vehicle::CarTemplate;

// A complete, sound template; each rejection case below breaks one thing in it.
json GoodTemplate() {
    return json::parse(R"({
      "type": "CarTemplate",
      "name": "Testbed",
      "chassis": {"halfExtents": [0.9, 0.45, 2.1], "mass": 1200, "centreOfMassOffset": [0, -0.2, 0.1]},
      "powertrain": {"maxTorque": 350, "idleRpm": 800, "maxRpm": 7000, "gearRatios": [3.2, 2.0, 1.4, 1.0],
                     "reverseRatio": 3.0, "finalDrive": 4.0},
      "topSpeed": 210, "tractionAssistance": 0.25, "brakeTorque": 1900, "handbrakeTorque": 3100,
      "maxSteerAngle": 33, "driftSlipAngle": 11,
      "suspension": {"restLength": 0.3, "stiffness": 50000, "compressionDamping": 2500, "reboundDamping": 3300,
                     "travel": 0.15},
      "tyres": {"frontFriction": 1.2, "rearFriction": 0.9, "rollInfluence": 0.05},
      "wheelRadius": 0.31, "wheelWidth": 0.21,
      "wheels": [
        {"position": [-0.75, -0.25, 1.3], "steered": true},
        {"position": [0.75, -0.25, 1.3], "steered": true},
        {"position": [-0.75, -0.25, -1.25], "driven": true, "handbrake": true},
        {"position": [0.75, -0.25, -1.25], "driven": true, "handbrake": true}
      ],
      "bodyPaint": {"baseColor": [0.1, 0.2, 0.3, 1]}
    })");
}

class CarTemplateTest : public testing_support::AssetFixture<CarTemplate> {};

TEST_F(CarTemplateTest, ReadsEverySection) {
    const auto car = LoadFresh("cars/Testbed", GoodTemplate().dump(2));
    ASSERT_NE(car, nullptr) << testing::PrintToString(engine::Log::Messages());
    EXPECT_EQ(car->name, "Testbed");
    EXPECT_EQ(car->chassis.halfExtents, engine::Vec3(0.9f, 0.45f, 2.1f));
    EXPECT_FLOAT_EQ(car->chassis.mass, 1200.0f);
    EXPECT_EQ(car->chassis.centreOfMassOffset, engine::Vec3(0.0f, -0.2f, 0.1f));
    EXPECT_FLOAT_EQ(car->powertrain.maxTorque, 350.0f);
    EXPECT_EQ(car->powertrain.gearRatios, (std::vector<float>{3.2f, 2.0f, 1.4f, 1.0f}));
    EXPECT_FLOAT_EQ(car->powertrain.finalDrive, 4.0f);
    EXPECT_FLOAT_EQ(car->topSpeed, 210.0f);
    EXPECT_FLOAT_EQ(car->tractionAssistance, 0.25f);
    EXPECT_FLOAT_EQ(car->handbrakeTorque, 3100.0f);
    EXPECT_FLOAT_EQ(car->suspension.reboundDamping, 3300.0f);
    EXPECT_FLOAT_EQ(car->suspension.travel, 0.15f);
    EXPECT_FLOAT_EQ(car->tyres.rearFriction, 0.9f);
    EXPECT_FLOAT_EQ(car->wheelRadius, 0.31f);
    ASSERT_EQ(car->wheels.size(), 4u);
    // Flags left out of a wheel are off, not inherited from the default layout.
    EXPECT_TRUE(car->wheels[CarTemplate::kFrontLeft].steered);
    EXPECT_FALSE(car->wheels[CarTemplate::kFrontLeft].driven);
    EXPECT_FALSE(car->wheels[CarTemplate::kFrontLeft].handbrake);
    EXPECT_TRUE(car->wheels[CarTemplate::kRearRight].driven);
    EXPECT_TRUE(car->wheels[CarTemplate::kRearRight].handbrake);
    EXPECT_EQ(car->wheels[CarTemplate::kRearLeft].position, engine::Vec3(-0.75f, -0.25f, -1.25f));
    EXPECT_EQ(car->bodyPaint.baseColor, engine::Vec4(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_TRUE(engine::Log::Messages(engine::LogLevel::Warning).empty());
}

TEST_F(CarTemplateTest, LeftOutFieldsKeepSoundDefaults) {
    const auto car = LoadFresh("cars/Plain", json{{"type", "CarTemplate"}, {"name", "Plain"}}.dump(2));
    ASSERT_NE(car, nullptr) << testing::PrintToString(engine::Log::Messages());
    const CarTemplate defaults;
    EXPECT_FLOAT_EQ(car->chassis.mass, defaults.chassis.mass);
    EXPECT_EQ(car->powertrain.gearRatios, defaults.powertrain.gearRatios);
    EXPECT_FLOAT_EQ(car->suspension.stiffness, defaults.suspension.stiffness);
    ASSERT_EQ(car->wheels.size(), 4u);
    EXPECT_EQ(car->wheels[CarTemplate::kFrontRight].position, defaults.wheels[CarTemplate::kFrontRight].position);
    // The default layout drives and brakes the rear wheels and steers the front ones.
    EXPECT_TRUE(car->wheels[CarTemplate::kRearLeft].driven && car->wheels[CarTemplate::kRearLeft].handbrake);
    EXPECT_TRUE(car->wheels[CarTemplate::kFrontLeft].steered && !car->wheels[CarTemplate::kFrontLeft].driven);
}

TEST_F(CarTemplateTest, UnsoundTemplatesFailToLoadWithAWarning) {
    struct Case {
        const char* why;
        std::function<void(json&)> edit;
        const char* warning;  // expected part of the logged line
    };
    const auto wheel = [](json& car, int index) -> json& { return car["wheels"][static_cast<std::size_t>(index)]; };
    const Case cases[] = {
        {"negative mass", [](json& c) { c["chassis"]["mass"] = -5; }, "chassis.mass must be above 0 kg"},
        {"zero mass", [](json& c) { c["chassis"]["mass"] = 0; }, "chassis.mass must be above 0 kg"},
        {"mass as text", [](json& c) { c["chassis"]["mass"] = "heavy"; }, "chassis.mass must be a number"},
        {"mass as bool", [](json& c) { c["chassis"]["mass"] = true; }, "chassis.mass must be a number"},
        {"flat box", [](json& c) { c["chassis"]["halfExtents"] = {0.9, 0.0, 2.1}; }, "halfExtents must all be above 0"},
        {"box of two numbers", [](json& c) { c["chassis"]["halfExtents"] = {0.9, 0.4}; }, "array of 3 numbers"},
        {"centre of mass outside", [](json& c) { c["chassis"]["centreOfMassOffset"] = {0, -0.6, 0}; },
         "lies outside the chassis box"},
        {"chassis not an object", [](json& c) { c["chassis"] = 3; }, "chassis must be an object"},
        {"no name", [](json& c) { c["name"] = ""; }, "name is empty"},
        {"no torque", [](json& c) { c["powertrain"]["maxTorque"] = 0; }, "maxTorque must be above 0"},
        {"rev limit below idle", [](json& c) { c["powertrain"]["maxRpm"] = 600; }, "must be above idleRpm"},
        {"no gears", [](json& c) { c["powertrain"]["gearRatios"] = json::array(); }, "at least one forward gear"},
        {"gears rising", [](json& c) { c["powertrain"]["gearRatios"] = {3.0, 3.5}; }, "below the gear before it"},
        {"gear ratio as text", [](json& c) { c["powertrain"]["gearRatios"] = {3.0, "2"}; }, "must be a number"},
        {"no final drive", [](json& c) { c["powertrain"]["finalDrive"] = -4; }, "finalDrive must be above 0"},
        {"no top speed", [](json& c) { c["topSpeed"] = 0; }, "topSpeed must be above 0"},
        {"traction above 1", [](json& c) { c["tractionAssistance"] = 1.5; }, "tractionAssistance must be within 0..1"},
        {"no brakes", [](json& c) { c["brakeTorque"] = 0; }, "brakeTorque must be above 0"},
        {"negative handbrake", [](json& c) { c["handbrakeTorque"] = -1; }, "handbrakeTorque must not be negative"},
        {"steering past 60", [](json& c) { c["maxSteerAngle"] = 75; }, "maxSteerAngle"},
        {"drift slip of 90", [](json& c) { c["driftSlipAngle"] = 90; }, "driftSlipAngle"},
        {"travel beyond rest length", [](json& c) { c["suspension"]["travel"] = 0.5; }, "at most restLength"},
        {"springs too soft", [](json& c) { c["suspension"]["stiffness"] = 15000; }, "too soft for 1200 kg"},
        {"negative damping", [](json& c) { c["suspension"]["reboundDamping"] = -1; }, "damping must not be negative"},
        {"no rear grip", [](json& c) { c["tyres"]["rearFriction"] = 0; }, "tyre friction must be above 0"},
        {"roll influence 2", [](json& c) { c["tyres"]["rollInfluence"] = 2; }, "rollInfluence must be within 0..1"},
        {"negative radius", [](json& c) { c["wheelRadius"] = -0.3; }, "wheelRadius must be above 0 m"},
        {"no width", [](json& c) { c["wheelWidth"] = 0; }, "wheelWidth must be above 0 m"},
        {"three wheels", [](json& c) { c["wheels"].erase(3); }, "must list 4 wheels"},
        {"five wheels", [&](json& c) { c["wheels"].push_back(wheel(c, 3)); }, "must list 4 wheels"},
        {"wheels not a list", [](json& c) { c["wheels"] = "four"; }, "wheels must be an array"},
        {"wheel not an object", [](json& c) { c["wheels"][0] = 1; }, "wheels[0] must be an object"},
        {"left and right swapped", [&](json& c) { std::swap(wheel(c, 0), wheel(c, 1)); }, "left (-X) of its right"},
        {"front behind rear", [&](json& c) { wheel(c, 0)["position"][2] = -2.0; }, "ahead (+Z) of the rear"},
        {"nothing driven", [&](json& c) { wheel(c, 2)["driven"] = false; wheel(c, 3)["driven"] = false; },
         "no wheel is driven"},
        {"nothing steered", [&](json& c) { wheel(c, 0)["steered"] = false; wheel(c, 1)["steered"] = false; },
         "no wheel is steered"},
        {"flag as number", [&](json& c) { wheel(c, 2)["driven"] = 1; }, "wheels[2].driven must be true or false"},
        {"wheel up in the body", [&](json& c) { wheel(c, 1)["position"][1] = 0.1; }, "leaves the chassis on the ground"},
        {"paint above 1", [](json& c) { c["bodyPaint"]["baseColor"] = {1.2, 0, 0, 1}; }, "baseColor components"},
        {"name as number", [](json& c) { c["name"] = 7; }, "name must be a text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        json content = GoodTemplate();
        c.edit(content);
        const std::string warning = RefusalWarning("cars/Bad", content.dump(2));
        EXPECT_NE(warning.find("cars/Bad"), std::string::npos) << warning;
        EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
    }
}

TEST_F(CarTemplateTest, SuspensionMustCarryTheCarWithinItsTravel) {
    CarTemplate car;
    car.name = "Sagger";
    car.chassis.mass = 1200.0f;
    car.suspension.stiffness = 30000.0f;
    EXPECT_NEAR(car.StaticSag(), 1200.0f * 9.81f / (4.0f * 30000.0f), 1e-5f);
    // Right at the travel limit the car would sit on its bump stops.
    car.suspension.travel = car.StaticSag();
    EXPECT_NE(car.FirstProblem().find("too soft"), std::string::npos);
    car.suspension.travel = car.StaticSag() + 0.01f;
    EXPECT_EQ(car.FirstProblem(), "");
}

}  // namespace
