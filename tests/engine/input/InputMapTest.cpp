/*
 * These tests cover how an input map is read from JSON and looked up by name. One loads the
 * shipped file and holds it against the bindings built into the code, so the two cannot drift
 * apart unnoticed. The others parse short JSON texts to check error messages and the ramps chosen
 * per source, and turn key names into keys and back.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/input/InputMap.h"
#include "tests/support/ResourceFixture.h"

namespace {

using engine::InputMap;
using engine::Key;
using engine::PadButton;

class ShippedInputMapTest : public testing_support::ResourceFixture {
protected:
    // Points the fixture at the resource folder named by the build's CS_TEST_RESOURCES, so that
    // Load finds the real InputMap file.
    ShippedInputMapTest() : ResourceFixture(CS_TEST_RESOURCES) {}
};

TEST_F(ShippedInputMapTest, TheShippedFileMatchesTheBuiltInBindings) {
    const auto shipped = engine::Resources::Load<InputMap>("InputMap");
    ASSERT_TRUE(shipped);
    const auto defaults = InputMap::Defaults();
    // The loop below walks the defaults alone, so an extra button in the shipped file would go
    // unnoticed without this count. Entries are matched by name, which leaves their order in the
    // file free. The axes are checked the same way.
    ASSERT_EQ(shipped->buttons.size(), defaults->buttons.size());
    for (const auto& button : defaults->buttons) {
        SCOPED_TRACE(button.name);
        const auto* loaded = shipped->FindButton(button.name);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->keys, button.keys);
        EXPECT_EQ(loaded->padButtons, button.padButtons);
    }
    ASSERT_EQ(shipped->axes.size(), defaults->axes.size());
    for (const auto& axis : defaults->axes) {
        SCOPED_TRACE(axis.name);
        const auto* loaded = shipped->FindAxis(axis.name);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->positiveKeys, axis.positiveKeys);
        EXPECT_EQ(loaded->negativeKeys, axis.negativeKeys);
        EXPECT_EQ(loaded->positivePadButtons, axis.positivePadButtons);
        EXPECT_EQ(loaded->padAxis, axis.padAxis);
        EXPECT_FLOAT_EQ(loaded->deadZone, axis.deadZone);
        EXPECT_EQ(loaded->ramp, axis.ramp);
        EXPECT_EQ(loaded->sourceRamps, axis.sourceRamps);
    }
    const auto* pause = shipped->FindButton("pause");  // names ignore case
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->keys, (std::vector<Key>{Key::Escape, Key::P}));
    EXPECT_EQ(pause->padButtons, (std::vector<PadButton>{PadButton::Start}));
}

TEST(InputMapTest, MistakesInTheFileNameTheirField) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Each message is a fragment that must occur somewhere in the error text. It begins with the
    // path to the faulty field, down to the list index as in keys[0], so that whoever edits the
    // file can find the mistake.
    const Case cases[] = {
        {R"({"buttons": {"Pause": {"keys": ["Escpe"]}}})", "buttons.Pause.keys[0] names no key: \"Escpe\""},
        {R"({"buttons": {"Pause": {"pad": ["Select"]}}})", "buttons.Pause.pad[0] names no controller button"},
        {R"({"buttons": {"Pause": {"keys": "P"}}})", "buttons.Pause.keys must be a list of key names"},
        {R"({"axes": {"Steer": {"padAxis": "Wheel"}}})", "axes.Steer.padAxis names no controller axis"},
        {R"({"axes": {"Steer": {"deadZone": 1.5}}})", "axes.Steer.deadZone must lie within"},
        {R"({"axes": {"Steer": {"sensitivity": -1}}})", "axes.Steer.sensitivity must lie within"},
        {R"({"axes": {"Steer": {"snap": 1}}})", "axes.Steer.snap must be true or false"},
        {R"({"axes": {"Steer": {"keyRamp": 2}}})", "axes.Steer.keyRamp must be an object"},
        {R"({"axes": {"Steer": {"touchRamp": {"gravity": -3}}}})", "axes.Steer.touchRamp.gravity must lie within"},
        {R"({"axes": []})", "axes must be an object of named entries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // FromJson must throw std::invalid_argument. An exception of another type is not caught
        // here and fails the test, and ADD_FAILURE is reached only when the faulty map was
        // accepted.
        try {
            InputMap::FromJson(nlohmann::json::parse(c.json));
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(InputMapTest, ASourcesOwnRampOverridesOnlyWhatItNamesAndOnlyForThatSource) {
    const auto map = InputMap::FromJson(nlohmann::json::parse(R"({"axes": {"Throttle": {
        "sensitivity": 3, "gravity": 6, "snap": false,
        "keyRamp": {"sensitivity": 12}, "touchRamp": {"gravity": 0, "snap": true}}}})"));
    const auto* throttle = map->FindAxis("Throttle");
    ASSERT_NE(throttle, nullptr);
    using engine::DigitalRamp;
    using engine::DigitalSource;
    // The values are sensitivity, gravity and snap. Controller buttons have no ramp entry here and
    // get the axis' own 3, 6, false. The keys replace the sensitivity alone, giving 12, 6, false.
    // The touch zones keep the 3 but take gravity 0 and snap true, so a zero that is written out
    // counts as an override and not as a missing value.
    EXPECT_EQ(throttle->RampOf(DigitalSource::PadButtons), (DigitalRamp{3.0f, 6.0f, false}));
    EXPECT_EQ(throttle->RampOf(DigitalSource::Keys), (DigitalRamp{12.0f, 6.0f, false}));
    EXPECT_EQ(throttle->RampOf(DigitalSource::TouchZones), (DigitalRamp{3.0f, 0.0f, true}));
}

TEST(InputMapTest, KeyNamesReadBothWays) {
    // KeypadEnter is in the list because its name must lead back to itself and not to Return,
    // which is what "enter" reads as below.
    for (Key key : {Key::Escape, Key::P, Key::KeypadEnter, Key::F1, Key::Digit7, Key::Left}) {
        SCOPED_TRACE(static_cast<int>(key));
        EXPECT_EQ(engine::KeyFromName(engine::KeyName(key)), key);
    }
    EXPECT_EQ(engine::KeyFromName("enter"), Key::Return);
    // An empty name gives no key at all, so callers have to check the optional before using it.
    EXPECT_EQ(engine::KeyFromName(""), std::nullopt);
    EXPECT_EQ(engine::PadButtonFromName("start"), PadButton::Start);
}

}  // namespace
