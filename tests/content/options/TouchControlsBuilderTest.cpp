// The race's on-screen driving controls: hidden on a desktop, shown when driven by touch, and driving the car's
// axes where a thumb presses them.

#include "content/options/TouchControlsBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/input/InputSimulator.h"
#include "engine/input/InputSystem.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectLayout.h"
#include "engine/core/Units.h"
#include "game/options/MobileControls.h"
#include "game/options/TiltSteering.h"
#include "kits/vehicle/InputSettings.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::Input;
using engine::InputSimulator;
using engine::SceneObject;
using engine::Vec2;

// Builds the driving controls on a bare canvas and checks two things: which groups show for a
// scheme, and what the car's axes read while simulated fingers or a made-up gravity work them. A
// test picks the scheme in the shared vehicle input settings or the preference store, steps frames
// so the controls take it up, then reads the groups' active flags or Input::GetAxis. Changes show
// only after a frame has run, so each one is followed by a step before it is checked.
constexpr Vec2 kScreen{1920.0f, 1080.0f};

class TouchControlsBuilderTest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        // The screen size and the canvas's reference resolution are equal and set before the
        // build, and At uses the same size to turn rectangles into pixels.
        Input::SetScreenSize(kScreen);
        SceneObject& hud = Create("Race Screen");
        hud.AddComponent<engine::Canvas>().referenceResolution = kScreen;
        controls = &content::TouchControlsBuilder::Build(hud);
        StepFrames(1);
    }
    // Puts every input setting back to its default, because the schemes the tests pick sit in
    // static state that outlives the fixture.
    void TearDown() override { vehicle::InputSettings::Current() = {}; }

    SceneObject& Named(const char* name) {
        // Groups that are switched off are searched as well, so a pad can be named before its
        // scheme shows it.
        for (SceneObject* object : controls->Object().Hierarchy(engine::Inactive::Include))
            if (object->Name() == name) return *object;
        ADD_FAILURE() << "no " << name;
        return controls->Object();
    }
    Vec2 At(const char* name, Vec2 fraction = {0.5f, 0.5f}) {
        const engine::UiRect rect = Named(name).FindComponent<engine::RectLayout>()->PixelRect(kScreen);
        // Each axis has its own fraction, with y growing upwards. In a rectangle from (100, 100)
        // to (300, 300), {0.95, 0.9} gives (290, 280), near the top right.
        return rect.min + (rect.max - rect.min) * fraction;
    }
    Vec2 Middle(const char* name) { return At(name); }
    /// Which groups show: steer buttons, pedals, wheel, stick.
    std::array<bool, 4> Shown() const {
        // Reads each group's own flag, not its parents', in the order that the expected arrays
        // below use.
        return {controls->steerButtons->ActiveSelf(), controls->pedals->ActiveSelf(), controls->wheel->ActiveSelf(),
                controls->joystick->ActiveSelf()};
    }

    testing_support::MemoryPrefs prefs;
    engine::InputSystem input{runtime, engine::InputMap::Defaults()};
    game::MobileControls* controls = nullptr;
};

// The options store the scheme and whether its controls show; a race of the next start reads both.
TEST_F(TouchControlsBuilderTest, ASchemeChosenOnTheDesktopStillShowsItsControlsAfterARestart) {
    const auto restart = [this] {
        vehicle::InputSettings::Current() = {};  // a new run starts from the kit's defaults
        // Switching the object off and on makes the controls start up again and read the stored
        // choice, while the preferences stay as they were, as they would over a real restart.
        controls->Object().SetActive(false);
        controls->Object().SetActive(true);
        StepFrames(1);
    };
    engine::PreferenceStore::SetInt("ControllerType", 3);
    engine::PreferenceStore::SetInt("OnScreenControls", 1);
    restart();
    EXPECT_EQ(Shown(), (std::array<bool, 4>{false, true, false, true})) << "the joystick and the pedals";
    EXPECT_EQ(vehicle::InputSettings::Current().mobileController, vehicle::MobileController::Joystick);

    // ControllerType is still 3 here, so the empty screen comes from this key alone.
    engine::PreferenceStore::SetInt("OnScreenControls", 0);  // switched off in the options
    restart();
    EXPECT_EQ(Shown(), (std::array<bool, 4>{false, false, false, false}));
}

TEST_F(TouchControlsBuilderTest, EachPhoneSchemeShowsItsControlsAndTheDesktopNone) {
    using vehicle::MobileController;
    bool sensor = false;
    // The probe reads the local by reference, so each case can add or remove the sensor without
    // building the controls again.
    controls->hasAccelerometer = [&sensor] { return sensor; };
    EXPECT_EQ(Shown(), (std::array<bool, 4>{false, false, false, false})) << "keyboard: nothing over the race";
    vehicle::InputSettings::Current().controllerType = vehicle::ControllerType::Mobile;
    struct Case {
        MobileController scheme;
        bool sensor;
        std::array<bool, 4> shown;  // steer buttons, pedals, wheel, stick
        bool tilting;
    } cases[] = {
        {MobileController::TouchScreen, false, {true, true, false, false}, false},
        {MobileController::Gyro, true, {false, true, false, false}, true},    // steering by tilt
        {MobileController::Gyro, false, {true, true, false, false}, false},   // no sensor: the buttons
        {MobileController::SteeringWheel, false, {false, true, true, false}, false},
        {MobileController::Joystick, false, {false, true, false, true}, false},
    };
    for (const Case& c : cases) {
        // The scheme and the sensor both change before the step, so the frame never sees a
        // half-changed case.
        vehicle::InputSettings::Current().mobileController = c.scheme;
        sensor = c.sensor;
        StepFrames(1);
        EXPECT_EQ(Shown(), c.shown) << static_cast<int>(c.scheme) << (c.sensor ? " with a sensor" : "");
        // Tilt must run only when it is the chosen scheme and a sensor exists; otherwise it would
        // steer against the buttons, wheel or stick.
        EXPECT_EQ(controls->tilt->Enabled(), c.tilting) << static_cast<int>(c.scheme);
    }
    // The scheme is still the joystick from the last case, so the controller type by itself has to
    // hide the controls.
    vehicle::InputSettings::Current().controllerType = vehicle::ControllerType::Gamepad;
    StepFrames(1);
    EXPECT_EQ(Shown(), (std::array<bool, 4>{false, false, false, false}));
}

TEST_F(TouchControlsBuilderTest, TheStickAndTheWheelSteerByWhereTheFingerIsAndTiltByTheDevice) {
    vehicle::InputSettings::Current().controllerType = vehicle::ControllerType::Mobile;
    vehicle::InputSettings::Current().mobileController = vehicle::MobileController::Joystick;
    StepFrames(1);
    // Measured from the middle, this is (0.95 - 0.5) / 0.5 = 0.9 to the right and 0.8 up, well
    // past the 0.5 asked of both axes.
    InputSimulator::FingerDown(3, At("Joystick", {0.95f, 0.9f}));  // right and up: steer right, throttle
    StepFrames(2);
    EXPECT_GT(Input::GetAxis("Steer"), 0.5f);
    EXPECT_GT(Input::GetAxis("Throttle"), 0.5f);
    EXPECT_EQ(Input::GetAxis("Brake"), 0.0f);
    // Now 0.6 to the left and 0.8 down. The finger keeps its id and never lifts, so the stick has
    // to follow it from throttle to brake.
    InputSimulator::FingerMove(3, At("Joystick", {0.2f, 0.1f}));  // dragged down left: the same finger brakes
    StepFrames(2);
    EXPECT_LT(Input::GetAxis("Steer"), -0.3f);
    EXPECT_GT(Input::GetAxis("Brake"), 0.5f);
    InputSimulator::FingerUp(3, At("Joystick", {0.2f, 0.1f}));
    StepFrames(2);
    EXPECT_EQ(Input::GetAxis("Steer"), 0.0f) << "let go";
    EXPECT_EQ(Input::GetAxis("Brake"), 0.0f);

    vehicle::InputSettings::Current().mobileController = vehicle::MobileController::SteeringWheel;
    StepFrames(1);
    InputSimulator::FingerDown(4, At("Steering Wheel", {0.5f, 0.95f}));  // top of the wheel: straight on
    StepFrames(2);
    EXPECT_NEAR(Input::GetAxis("Steer"), 0.0f, 0.05f);
    // From the top of the wheel to its right side is 90 degrees clockwise. With 110 degrees as
    // full steer, the axis reads 90 / 110, about 0.82.
    InputSimulator::FingerMove(4, At("Steering Wheel", {0.95f, 0.5f}));  // turned a quarter to the right
    StepFrames(2);
    EXPECT_NEAR(Input::GetAxis("Steer"), 90.0f / 110.0f, 0.05f);
    InputSimulator::FingerUp(4, At("Steering Wheel", {0.95f, 0.5f}));
    StepFrames(2);

    // Tilt: gravity along the device's long edge turns the car; level is straight on.
    controls->hasAccelerometer = [] { return true; };
    engine::Vec3 gravity{-9.81f, 0.0f, 0.0f};
    // The reader looks at the local each time it is called, so assigning gravity below is all it
    // takes to tilt the device. It is in place before the tilt scheme is picked.
    controls->tilt->readAcceleration = [&gravity] { return gravity; };
    vehicle::InputSettings::Current().mobileController = vehicle::MobileController::Gyro;
    StepFrames(2);
    EXPECT_EQ(Input::GetAxis("Steer"), 0.0f);
    // Past the dead zone 13.5 - 2 = 11.5 degrees are left. That being half of the range puts full
    // lock at 2 + 23 = 25 degrees.
    const float tilt = engine::Radians(13.5f);  // half way to full lock past the 2 degree dead zone
    // Turns the gravity vector without changing its length: about -9.54 along x and 2.29 along y.
    gravity = {-9.81f * std::cos(tilt), 9.81f * std::sin(tilt), 0.0f};
    StepFrames(2);
    EXPECT_NEAR(Input::GetAxis("Steer"), 0.5f, 0.02f);
    // Gravity stays tilted, so the axis can only return to zero if tilt stops driving it.
    vehicle::InputSettings::Current().mobileController = vehicle::MobileController::TouchScreen;
    StepFrames(2);
    EXPECT_EQ(Input::GetAxis("Steer"), 0.0f) << "tilt lets go when another scheme is picked";
}

TEST_F(TouchControlsBuilderTest, AFingerOnTheScreenBringsThePadsAndEachPadDrivesItsAxis) {
    // No scheme or controller type is set in this test, so the switch to touch has to come from
    // this finger.
    InputSimulator::FingerDown(1, {kScreen.x * 0.5f, kScreen.y * 0.5f});  // a tap anywhere: a touch screen
    StepFrames(1);
    InputSimulator::FingerUp(1, {kScreen.x * 0.5f, kScreen.y * 0.5f});
    StepFrames(2);
    ASSERT_TRUE(controls->steerButtons->ActiveSelf()) << "the buttons are the first scheme";
    EXPECT_EQ(vehicle::InputSettings::Current().controllerType, vehicle::ControllerType::Mobile);

    struct Case {
        const char* pad;
        const char* axis;
        float sign;  // of the axis while held
    } cases[] = {{"Steer Left", "Steer", -1.0f}, {"Steer Right", "Steer", 1.0f}, {"Throttle", "Throttle", 1.0f},
                 {"Brake", "Brake", 1.0f},       {"Handbrake", "Handbrake", 1.0f}};
    // Every pad is let go and its axis checked at zero before the next one, since the two steer
    // pads share an axis and a leftover would spoil the second reading.
    for (const Case& c : cases) {
        InputSimulator::FingerDown(2, Middle(c.pad));
        StepFrames(45);  // the pads ramp as the input map says
        // Multiplying by the sign lets one comparison serve both directions: a Steer of -0.8 on
        // the left pad becomes 0.8.
        EXPECT_GT(Input::GetAxis(c.axis) * c.sign, 0.5f) << c.pad;
        InputSimulator::FingerUp(2, Middle(c.pad));
        // The axis also needs frames to fall back, and the check after it asks for exactly zero.
        StepFrames(20);
        EXPECT_EQ(Input::GetAxis(c.axis), 0.0f) << c.pad << " let go";
    }
}

}  // namespace
