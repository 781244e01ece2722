/*
 * Checks how a car template is put together from three layers: the car's own JSON file, the shared
 * defaults file and the values in the code. The fixture writes a defaults file for each test, and
 * the tests then write car files, load them and read both the resulting fields and the log. Two
 * kinds of mistake are kept apart. A value wrong on its own falls back to the layer below with one
 * warning and the car still loads, while values that contradict each other, a bad name or a bad
 * wheel list refuse the whole car. The last suite loads the shipped files themselves.
 */
#include "kits/vehicle/CarTemplate.h"

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "tests/support/ResourceFixture.h"

namespace {

using nlohmann::json;
using vehicle::CarTemplate;

// A complete, sound template; each case below breaks one thing in it.
json GoodTemplate() {
    // The values also have to agree with each other: 1200 kg on four springs of 50000 N/m sags
    // 1200 * 9.81 / 200000 = 0.059 m, well within the travel of 0.15, and the front wheels lie
    // ahead of the rear ones. Fields such as yawAssist.minSpeed and the rear slideSlip are left
    // out, so some refusal cases below set a given value against a default. Changing a number here
    // can change which rule those cases hit.
    return json::parse(R"({
      "type": "CarTemplate",
      "name": "Testbed",
      "chassis": {"halfExtents": [0.9, 0.45, 2.1], "mass": 1200, "centreOfMassOffset": [0, -0.2, 0.1], "dragArea": 0.7},
      "powertrain": {"maxTorque": 350, "idleRpm": 800, "maxRpm": 7000, "gearRatios": [3.2, 2.0, 1.4, 1.0],
                     "reverseRatio": 3.0, "finalDrive": 4.0},
      "topSpeed": 210, "tractionAssistance": 0.25, "brakeTorque": 1900, "antiLockShare": 0.85, "handbrakeTorque": 3100,
      "maxSteerAngle": 33, "driftSlipAngle": 11,
      "steering": {"rate": 4.5, "counterSteerGain": 0.9, "slide": {"slipFull": 0.3}},
      "yawAssist": {"damping": 5, "catchLockShare": 0.55},
      "suspension": {"restLength": 0.3, "stiffness": 50000, "compressionDamping": 2500, "reboundDamping": 3300,
                     "travel": 0.15},
      "tyres": {"front": {"friction": 1.2, "grip": {"peakSlip": 0.1}}, "rear": {"friction": 0.9},
                "rollInfluence": 0.05, "spin": {"decayRate": 5}},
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

// Shared defaults that differ from the in-class ones, so a test can tell where a value came from.
constexpr const char* kDefaults = R"({"type": "CarDefaults", "chassis": {"mass": 1300},
    "steering": {"counterSteerGain": 0.6, "rate": 4}, "tyres": {"rear": {"grip": {"slideRatio": 0.7}}}})";

// googletest builds a new fixture for each test, so a test that replaces or removes the defaults
// file does not change what the next one starts from.
class CarTemplateTest : public testing_support::AssetFixture<CarTemplate> {
protected:
    CarTemplateTest() { WriteDefaults(kDefaults); }

    /// nullptr removes the defaults file.
    void WriteDefaults(const char* text) const {
        // Write takes the name without its extension, so removal has to add ".json" itself.
        // Removing a file that is not there is no error, so nullptr may be passed twice in a row.
        if (text) Write(vehicle::CarDefaults::kResourceName, text);
        else std::filesystem::remove(dir / (std::string(vehicle::CarDefaults::kResourceName) + ".json"));
    }
};

TEST_F(CarTemplateTest, ReadsEverySection) {
    const auto car = LoadFresh("cars/Testbed", GoodTemplate().dump(2));
    // A refused template comes back as nullptr and the reason goes only to the log, so the log is
    // printed on failure.
    ASSERT_NE(car, nullptr) << testing::PrintToString(engine::Log::Messages());
    EXPECT_EQ(car->name, "Testbed");
    EXPECT_EQ(car->chassis.halfExtents, engine::Vec3(0.9f, 0.45f, 2.1f));
    EXPECT_FLOAT_EQ(car->chassis.mass, 1200.0f);
    EXPECT_EQ(car->chassis.centreOfMassOffset, engine::Vec3(0.0f, -0.2f, 0.1f));
    EXPECT_FLOAT_EQ(car->chassis.dragArea, 0.7f);
    EXPECT_FLOAT_EQ(car->powertrain.maxTorque, 350.0f);
    EXPECT_EQ(car->powertrain.gearRatios, (std::vector<float>{3.2f, 2.0f, 1.4f, 1.0f}));
    EXPECT_FLOAT_EQ(car->powertrain.finalDrive, 4.0f);
    EXPECT_FLOAT_EQ(car->topSpeed, 210.0f);
    EXPECT_FLOAT_EQ(car->tractionAssistance, 0.25f);
    EXPECT_FLOAT_EQ(car->antiLockShare, 0.85f);
    EXPECT_FLOAT_EQ(car->handbrakeTorque, 3100.0f);
    EXPECT_FLOAT_EQ(car->steering.rate, 4.5f);
    EXPECT_FLOAT_EQ(car->steering.counterSteerGain, 0.9f);
    EXPECT_FLOAT_EQ(car->steering.slide.slipFull, 0.3f);
    EXPECT_FLOAT_EQ(car->yawAssist.damping, 5.0f);
    EXPECT_FLOAT_EQ(car->yawAssist.catchLockShare, 0.55f);
    EXPECT_FLOAT_EQ(car->suspension.reboundDamping, 3300.0f);
    EXPECT_FLOAT_EQ(car->suspension.travel, 0.15f);
    EXPECT_FLOAT_EQ(car->tyres.front.friction, 1.2f);
    EXPECT_FLOAT_EQ(car->tyres.front.grip.peakSlip, 0.1f);
    EXPECT_FLOAT_EQ(car->tyres.rear.friction, 0.9f);
    EXPECT_FLOAT_EQ(car->tyres.rollInfluence, 0.05f);
    EXPECT_FLOAT_EQ(car->tyres.spin.decayRate, 5.0f);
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
    // An unknown key raises a warning, so an empty list also shows that each key in the good
    // template is one the reader knows.
    EXPECT_TRUE(engine::Log::Messages(engine::LogLevel::Warning).empty());
}

TEST_F(CarTemplateTest, ACarThatGivesOnlyItsNameDrivesOnTheDefaults) {
    const auto car = LoadFresh("cars/Plain", json{{"type", "CarTemplate"}, {"name", "Plain"}}.dump(2));
    ASSERT_NE(car, nullptr) << testing::PrintToString(engine::Log::Messages());
    // A default-constructed template holds the in-class values. The defaults file sets neither
    // gear ratios, springs nor wheels, so those must match this object, while the mass of 1300
    // must come from the file.
    const CarTemplate builtIn;
    EXPECT_FLOAT_EQ(car->chassis.mass, 1300.0f);  // from the defaults file
    EXPECT_EQ(car->powertrain.gearRatios, builtIn.powertrain.gearRatios);
    EXPECT_FLOAT_EQ(car->suspension.stiffness, builtIn.suspension.stiffness);
    ASSERT_EQ(car->wheels.size(), 4u);
    EXPECT_EQ(car->wheels[CarTemplate::kFrontRight].position, builtIn.wheels[CarTemplate::kFrontRight].position);
    // The default layout drives and brakes the rear wheels and steers the front ones.
    EXPECT_TRUE(car->wheels[CarTemplate::kRearLeft].driven && car->wheels[CarTemplate::kRearLeft].handbrake);
    EXPECT_TRUE(car->wheels[CarTemplate::kFrontLeft].steered && !car->wheels[CarTemplate::kFrontLeft].driven);
}

// Plain functions, because the case table below stores a bare function pointer. The last two tell
// the axles apart: the defaults file sets slideRatio for the rear tyres only, so the front ones
// still show the code's 0.82.
float Gain(const CarTemplate& car) { return car.steering.counterSteerGain; }
float FrontSlideRatio(const CarTemplate& car) { return car.tyres.front.grip.slideRatio; }
float RearSlideRatio(const CarTemplate& car) { return car.tyres.rear.grip.slideRatio; }

TEST_F(CarTemplateTest, EachValueComesFromTheCarElseTheDefaultsFileElseTheCode) {
    struct Case {
        const char* why;
        const char* defaults;  // the defaults file, or nullptr for none
        const char* car;       // fields beside the car's type and name
        float (*field)(const CarTemplate&);
        float expected;
        const char* warning;  // part of the one warning expected, or "" for none
    };
    // The layers give counterSteerGain three different values, so the result shows its source: 0.6
    // from the defaults file, 0.85 from the code, 1.2 from the car. A car's 5 lies outside 0..2
    // and falls back to 0.6; a -1 in the defaults file falls back to 0.85. When the defaults
    // contradict each other the file is dropped whole: maxRpm 500 lies below the built-in idleRpm
    // of 900, so even its sound 0.6 is lost and the gain is 0.85.
    const Case cases[] = {
        {"left out of the car: the defaults file's", kDefaults, "{}", Gain, 0.6f, ""},
        {"set by the car: its own", kDefaults, R"({"steering": {"counterSteerGain": 1.2}})", Gain, 1.2f, ""},
        {"a sibling set by the car leaves it to the defaults file", kDefaults, R"({"steering": {"rate": 7}})", Gain,
         0.6f, ""},
        {"set deep in a section by the car", kDefaults, R"({"tyres": {"rear": {"grip": {"slideRatio": 0.75}}}})",
         RearSlideRatio, 0.75f, ""},
        {"left out of the car and of the defaults file: the code's", kDefaults, "{}", FrontSlideRatio, 0.82f, ""},
        {"wrong type in the car: the defaults file's", kDefaults, R"({"steering": {"counterSteerGain": "strong"}})",
         Gain, 0.6f, "cars/Testbed.json: steering.counterSteerGain must be a number; using 0.6"},
        {"out of range in the car: the defaults file's", kDefaults, R"({"steering": {"counterSteerGain": 5}})", Gain,
         0.6f, "cars/Testbed.json: steering.counterSteerGain must be within 0..2, got 5; using 0.6"},
        {"a section that is not an object keeps all its defaults", kDefaults, R"({"steering": [1.2]})", Gain, 0.6f,
         "cars/Testbed.json: steering must be an object; its values keep their defaults"},
        {"a misspelt override changes nothing and says so", kDefaults, R"({"steering": {"counterSteerGian": 1.2}})",
         Gain, 0.6f, "cars/Testbed.json: steering.counterSteerGian is no field of a car template; ignored"},
        {"a bad value in the defaults file: the code's",
         R"({"type": "CarDefaults", "steering": {"counterSteerGain": -1}})", "{}", Gain, 0.85f,
         "cars/Defaults.json: steering.counterSteerGain must be within 0..2, got -1; using 0.85"},
        {"defaults that do not fit together: all of the code's",
         R"({"type": "CarDefaults", "steering": {"counterSteerGain": 0.6}, "powertrain": {"maxRpm": 500}})", "{}",
         Gain, 0.85f,
         "cars/Defaults.json: powertrain.maxRpm (500) must be above idleRpm (900); every car starts from the built-in"},
        {"no defaults file: the code's", nullptr, "{}", Gain, 0.85f, "No resource named cars/Defaults"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WriteDefaults(c.defaults);
        // Starts from a bare car rather than the good template, which sets counterSteerGain itself
        // and would hide both lower layers.
        json content = {{"type", "CarTemplate"}, {"name", "Testbed"}};
        content.update(json::parse(c.car));
        // Earlier cases leave warnings of their own in the log. Clearing it just before the load
        // lets the count below stand for this case alone.
        engine::Log::ClearMemory();
        const auto car = LoadFresh("cars/Testbed", content.dump(2));
        ASSERT_NE(car, nullptr) << testing::PrintToString(engine::Log::Messages());
        EXPECT_FLOAT_EQ(c.field(*car), c.expected);
        const auto warnings = engine::Log::Messages(engine::LogLevel::Warning);
        // Searching for an empty text succeeds in any string, so the cases without a warning need
        // a branch that checks the list itself.
        if (*c.warning == '\0') {
            EXPECT_TRUE(warnings.empty()) << testing::PrintToString(warnings);
        } else {
            // Stops the test here when the count is off, since warnings[0] would read past the end
            // of an empty list.
            ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
            EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        }
    }
}

TEST_F(CarTemplateTest, AValueWrongOnItsOwnKeepsItsDefaultWithOneWarning) {
    struct Case {
        const char* why;
        const char* field;  // JSON pointer into the good template
        // A braced list such as {0.9, 0.4} becomes a JSON array, because nlohmann makes an object
        // only when each element is itself a pair that starts with a string. An empty pair of
        // braces would give null, so the case without gears spells out json::array().
        json bad;
        std::function<float(const CarTemplate&)> value;
        const char* warning;  // expected part of the logged line
    };
    const auto mass = [](const CarTemplate& c) { return c.chassis.mass; };
    // The list is judged by its length: had a bad one been kept, this would give 0 or 2 instead of
    // the length of the fallback list. In the same way boxHeight would show the 0.0 or the 0.4 of
    // a bad box.
    const auto gears = [](const CarTemplate& c) { return static_cast<float>(c.powertrain.gearRatios.size()); };
    const auto boxHeight = [](const CarTemplate& c) { return c.chassis.halfExtents.y; };
    // Each row breaks one field that can be judged without looking at another. The numbers probe
    // which side of a limit is allowed: "above 0" is tried with 0 itself, while "at least 0" needs
    // a negative number such as the handbrake's -1, because 0 is accepted there. A drift slip of
    // exactly 90 is refused, as its range ends below 90. A row for a whole section, such as
    // chassis as 3, reads one field of it to show that the section fell back.
    const Case cases[] = {
        {"negative mass", "/chassis/mass", -5, mass, "chassis.mass must be above 0 kg, got -5"},
        {"zero mass", "/chassis/mass", 0, mass, "chassis.mass must be above 0 kg, got 0"},
        {"mass as text", "/chassis/mass", "heavy", mass, "chassis.mass must be a number"},
        {"mass as bool", "/chassis/mass", true, mass, "chassis.mass must be a number"},
        {"chassis not an object", "/chassis", 3, mass, "chassis must be an object"},
        {"flat box", "/chassis/halfExtents", {0.9, 0.0, 2.1}, boxHeight, "chassis.halfExtents must all be above 0 m"},
        {"box of two numbers", "/chassis/halfExtents", {0.9, 0.4}, boxHeight,
         "chassis.halfExtents must be an array of 3 numbers"},
        {"no torque", "/powertrain/maxTorque", 0, [](const CarTemplate& c) { return c.powertrain.maxTorque; },
         "powertrain.maxTorque must be above 0 Nm"},
        {"no gears", "/powertrain/gearRatios", json::array(), gears,
         "powertrain.gearRatios must list at least one forward gear"},
        {"gears rising", "/powertrain/gearRatios", {3.0, 3.5}, gears,
         "powertrain.gearRatios[1] (3.5) must be below the gear before it"},
        {"gear ratio as text", "/powertrain/gearRatios", {3.0, "2"}, gears, "powertrain.gearRatios must be a number"},
        {"no final drive", "/powertrain/finalDrive", -4, [](const CarTemplate& c) { return c.powertrain.finalDrive; },
         "powertrain.finalDrive must be above 0"},
        {"no top speed", "/topSpeed", 0, [](const CarTemplate& c) { return c.topSpeed; },
         "topSpeed must be above 0 km/h"},
        {"traction above 1", "/tractionAssistance", 1.5, [](const CarTemplate& c) { return c.tractionAssistance; },
         "tractionAssistance must be within 0..1"},
        {"no brakes", "/brakeTorque", 0, [](const CarTemplate& c) { return c.brakeTorque; },
         "brakeTorque must be above 0 Nm"},
        {"negative handbrake", "/handbrakeTorque", -1, [](const CarTemplate& c) { return c.handbrakeTorque; },
         "handbrakeTorque must be at least 0 Nm"},
        {"steering past 60", "/maxSteerAngle", 75, [](const CarTemplate& c) { return c.maxSteerAngle; },
         "maxSteerAngle must be above 0 and at most 60 deg"},
        {"drift slip of 90", "/driftSlipAngle", 90, [](const CarTemplate& c) { return c.driftSlipAngle; },
         "driftSlipAngle must be above 0 and below 90 deg"},
        {"steering that never turns", "/steering/rate", 0, [](const CarTemplate& c) { return c.steering.rate; },
         "steering.rate must be above 0 rad/s"},
        {"negative yaw damping", "/yawAssist/damping", -2, [](const CarTemplate& c) { return c.yawAssist.damping; },
         "yawAssist.damping must be at least 0 1/s"},
        {"negative damping", "/suspension/reboundDamping", -1,
         [](const CarTemplate& c) { return c.suspension.reboundDamping; },
         "suspension.reboundDamping must be at least 0"},
        {"no rear grip", "/tyres/rear/friction", 0, [](const CarTemplate& c) { return c.tyres.rear.friction; },
         "tyres.rear.friction must be above 0"},
        {"more grip sliding than gripping", "/tyres/front/grip/slideRatio", 1.3, FrontSlideRatio,
         "tyres.front.grip.slideRatio must be above 0 and at most 1"},
        {"a tyre with no cornering stiffness", "/tyres/front/grip/corneringStiffness", 0,
         [](const CarTemplate& c) { return c.tyres.front.grip.corneringStiffness; },
         "tyres.front.grip.corneringStiffness must be above 0 1/rad"},
        {"spin decay as text", "/tyres/spin/decayRate", "fast",
         [](const CarTemplate& c) { return c.tyres.spin.decayRate; }, "tyres.spin.decayRate must be a number"},
        {"roll influence 2", "/tyres/rollInfluence", 2, [](const CarTemplate& c) { return c.tyres.rollInfluence; },
         "tyres.rollInfluence must be within 0..1"},
        {"negative radius", "/wheelRadius", -0.3, [](const CarTemplate& c) { return c.wheelRadius; },
         "wheelRadius must be above 0 m"},
        {"no width", "/wheelWidth", 0, [](const CarTemplate& c) { return c.wheelWidth; },
         "wheelWidth must be above 0 m"},
        {"paint above 1", "/bodyPaint/baseColor", {1.2, 0, 0, 1},
         [](const CarTemplate& c) { return c.bodyPaint.baseColor.r; }, "bodyPaint.baseColor must all be within 0..1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const json::json_pointer field(c.field);
        // What the car has with the field left out is what a bad value must fall back to.
        json without = GoodTemplate();
        // The parent is looked up with at(), which throws on a mistyped path instead of creating
        // it. Erasing a key that is not there does nothing, so fields the good template leaves
        // out, such as the front slideRatio, can be tested too.
        without.at(field.parent_pointer()).erase(field.back());
        const auto fallback = LoadFresh("cars/Testbed", without.dump(2));
        ASSERT_NE(fallback, nullptr) << testing::PrintToString(engine::Log::Messages());

        json content = GoodTemplate();
        // Indexing with a JSON pointer adds the last key when it is missing and otherwise
        // overwrites it, whatever type was there before.
        content[field] = c.bad;
        engine::Log::ClearMemory();
        const auto car = LoadFresh("cars/Testbed", content.dump(2));
        ASSERT_NE(car, nullptr) << testing::PrintToString(engine::Log::Messages());
        // For the mass rows both cars end up with 1300 from the defaults file, not the good
        // template's 1200. Taking the expected value from a second load keeps the table right when
        // a default changes.
        EXPECT_EQ(c.value(*car), c.value(*fallback));
        const auto warnings = engine::Log::Messages(engine::LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
        EXPECT_NE(warnings[0].find("cars/Testbed.json: "), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    }
}

TEST_F(CarTemplateTest, ABadDefaultIsReportedOnceHoweverManyCarsStartFromIt) {
    WriteDefaults(R"({"type": "CarDefaults", "yawAssist": {"damping": "soft"}})");
    Write("cars/First", R"({"type": "CarTemplate", "name": "First"})");
    Write("cars/Second", R"({"type": "CarTemplate", "name": "Second"})");
    // Unloads once, before both loads and not between them: the first car has to read the defaults
    // written above, and the second has to start from the ones already loaded. An unload in
    // between would have the defaults read again.
    engine::Resources::UnloadAll();
    engine::Log::ClearMemory();
    const auto first = engine::Resources::Load<CarTemplate>("cars/First");
    const auto second = engine::Resources::Load<CarTemplate>("cars/Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(second->yawAssist.damping, vehicle::YawAssistSettings{}.damping);
    // Compares the whole list, so a repeat of the warning for the second car would fail, as would
    // any other warning.
    EXPECT_EQ(engine::Log::Messages(engine::LogLevel::Warning),
              std::vector<std::string>{"cars/Defaults.json: yawAssist.damping must be a number; using 6"});
}

TEST_F(CarTemplateTest, TemplatesThatCannotBeDrivenFailToLoadWithAWarning) {
    struct Case {
        const char* why;
        std::function<void(json&)> edit;
        const char* warning;  // expected part of the logged line
    };
    // The return type is spelled out because a deduced one would return a copy, and the edits
    // below would then never reach the car. Indices 0 and 1 are the front wheels, left then right,
    // and 2 and 3 the rear ones.
    const auto wheel = [](json& car, int index) -> json& { return car["wheels"][static_cast<std::size_t>(index)]; };
    // Most of these rules compare several values, so no single one could be put back to its
    // default. A centre of mass 0.6 down leaves a box that reaches only 0.45 down. Stiffness 15000
    // sags 1200 * 9.81 / 60000 = 0.196 m, more than the travel of 0.15. Equal ends of the slide
    // ramp, 0.3 and 0.3, are refused as well, since the upper one must be strictly above. The
    // peakSlip of 0.5 and the fullSpeed of 2 clash with defaults the template does not set, 0.45
    // and 3.
    const Case cases[] = {
        {"centre of mass outside", [](json& c) { c["chassis"]["centreOfMassOffset"] = {0, -0.6, 0}; },
         "lies outside the chassis box"},
        {"no name", [](json& c) { c["name"] = ""; }, "name is empty"},
        {"name as number", [](json& c) { c["name"] = 7; }, "name must be a text"},
        {"rev limit below idle", [](json& c) { c["powertrain"]["maxRpm"] = 600; }, "must be above idleRpm"},
        {"travel beyond rest length", [](json& c) { c["suspension"]["travel"] = 0.5; }, "at most restLength"},
        {"springs too soft", [](json& c) { c["suspension"]["stiffness"] = 15000; }, "too soft for 1200 kg"},
        {"grip peak beyond its slide", [](json& c) { c["tyres"]["rear"]["grip"] = {{"peakSlip", 0.5}}; },
         "tyres.rear.grip.slideSlip (0.45) must be above tyres.rear.grip.peakSlip (0.5)"},
        {"slide ramp the wrong way round", [](json& c) { c["steering"]["slide"]["slipStart"] = 0.3; },
         "steering.slide.slipFull (0.3) must be above steering.slide.slipStart (0.3)"},
        {"yaw assist at full strength below its start", [](json& c) { c["yawAssist"]["fullSpeed"] = 2; },
         "yawAssist.fullSpeed (2) must be above yawAssist.minSpeed (3)"},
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        json content = GoodTemplate();
        c.edit(content);
        // The warning has to name both the file and the rule it broke, because a refused car
        // leaves nothing else to go by.
        const std::string warning = RefusalWarning("cars/Bad", content.dump(2));
        EXPECT_NE(warning.find("cars/Bad"), std::string::npos) << warning;
        EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
    }
}

TEST_F(CarTemplateTest, ABodyStyleThatCannotBeDrawnKeepsTheCarDrivingInTheDefaultStyle) {
    json data = GoodTemplate();
    // The second deckLine point has one number instead of two. The cladding beside it is sound and
    // differs from the default, so it would show up if part of the block were kept. Unlike a bad
    // wheel list, a bad visual block does not refuse the car.
    data["visual"] = json::parse(R"({"deckLine": [[0, 0.5], [0.4]], "cladding": true})");
    Write("cars/Testbed", data.dump());
    const auto car = engine::Resources::Load<CarTemplate>("cars/Testbed");
    ASSERT_NE(car, nullptr);
    EXPECT_FALSE(car->visual.cladding) << "the whole block falls back, not half of it";
    EXPECT_TRUE(engine::Log::Contains(
        "cars/Testbed.json: visual.deckLine[1] must be a pair of numbers [along, value]; its body keeps the default style"));
}

TEST_F(CarTemplateTest, SuspensionMustCarryTheCarWithinItsTravel) {
    CarTemplate car;
    car.name = "Sagger";
    car.chassis.mass = 1200.0f;
    car.suspension.stiffness = 30000.0f;
    // The weight of 11772 N shared by four springs of 30000 N/m gives 0.0981 m.
    EXPECT_NEAR(car.StaticSag(), 1200.0f * 9.81f / (4.0f * 30000.0f), 1e-5f);
    // Right at the travel limit the car would sit on its bump stops.
    car.suspension.travel = car.StaticSag();
    // FirstProblem returns the first broken rule as text, or an empty string when there is none. A
    // travel equal to the sag is already refused; one centimetre more, about 0.108 m, is enough to
    // pass.
    EXPECT_NE(car.FirstProblem().find("too soft"), std::string::npos);
    car.suspension.travel = car.StaticSag() + 0.01f;
    EXPECT_EQ(car.FirstProblem(), "");
}

class ShippedCarTemplates : public testing_support::ResourceFixture {
protected:
    // Points the fixture at the real resource folder, so the tests here only read files and write
    // none.
    ShippedCarTemplates() : ResourceFixture(CS_TEST_RESOURCES) {}
};

TEST_F(ShippedCarTemplates, EveryCarAndTheDefaultsLoadWithoutAWord) {
    // A misspelt override is only a warning, so the shipped files must not raise one.
    int cars = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(CS_TEST_RESOURCES) / "cars")) {
        const std::string name = "cars/" + entry.path().stem().string();
        // The defaults file lies in the same folder as the cars but is a CarDefaults, so it is
        // skipped here and loaded as its own type after the loop.
        if (entry.path().extension() != ".json" || name == vehicle::CarDefaults::kResourceName) continue;
        SCOPED_TRACE(name);
        EXPECT_NE(engine::Resources::Load<CarTemplate>(name), nullptr);
        ++cars;
    }
    // Without this an empty folder would pass, as the loop would have checked nothing.
    EXPECT_GE(cars, 1);
    EXPECT_NE(engine::Resources::Load<vehicle::CarDefaults>(vehicle::CarDefaults::kResourceName), nullptr);
    // Looked at once, after the last load, so it covers the cars and the defaults together; each
    // message names its own file.
    EXPECT_TRUE(engine::Log::Messages(engine::LogLevel::Warning).empty())
        << testing::PrintToString(engine::Log::Messages(engine::LogLevel::Warning));
}

}  // namespace
