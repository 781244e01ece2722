// The race's on-screen driving controls: hidden on a desktop, shown when driven by touch, and driving the car's
// axes where a thumb presses them.

#include "content/options/TouchControlsBuilder.h"

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/InputSimulator.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectLayout.h"
#include "game/options/MobileControls.h"
#include "kits/vehicle/InputSettings.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::Input;
using engine::InputSimulator;
using engine::SceneObject;
using engine::Vec2;

constexpr Vec2 kScreen{1920.0f, 1080.0f};

class TouchControlsBuilderTest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        Input::SetScreenSize(kScreen);
        SceneObject& hud = Create("Race Screen");
        hud.AddComponent<engine::Canvas>().referenceResolution = kScreen;
        controls = &content::TouchControlsBuilder::Build(hud);
        StepFrames(1);
    }
    void TearDown() override { vehicle::InputSettings::Current() = {}; }

    SceneObject& Pad(const char* name) { return *controls->touchButtons->FindChild(name); }
    Vec2 Middle(const char* name) {
        return Pad(name).FindComponent<engine::RectLayout>()->PixelRect(kScreen).Center();
    }

    engine::InputSystem input{runtime, engine::InputMap::Defaults()};
    game::MobileControls* controls = nullptr;
};

TEST_F(TouchControlsBuilderTest, HiddenOnTheDesktopAndShownWhenThePhoneSchemeDrives) {
    EXPECT_FALSE(controls->touchButtons->ActiveSelf()) << "keyboard: no pads over the race";
    vehicle::InputSettings::Current().controllerType = vehicle::ControllerType::Mobile;
    StepFrames(1);
    EXPECT_TRUE(controls->touchButtons->ActiveSelf());
    vehicle::InputSettings::Current().controllerType = vehicle::ControllerType::Gamepad;
    StepFrames(1);
    EXPECT_FALSE(controls->touchButtons->ActiveSelf());
}

TEST_F(TouchControlsBuilderTest, AFingerOnTheScreenBringsThePadsAndEachPadDrivesItsAxis) {
    InputSimulator::FingerDown(1, {kScreen.x * 0.5f, kScreen.y * 0.5f});  // a tap anywhere: a touch screen
    StepFrames(1);
    InputSimulator::FingerUp(1, {kScreen.x * 0.5f, kScreen.y * 0.5f});
    StepFrames(2);
    ASSERT_TRUE(controls->touchButtons->ActiveSelf());
    EXPECT_EQ(vehicle::InputSettings::Current().controllerType, vehicle::ControllerType::Mobile);

    struct Case {
        const char* pad;
        const char* axis;
        float sign;  // of the axis while held
    } cases[] = {{"Steer Left", "Steer", -1.0f}, {"Steer Right", "Steer", 1.0f}, {"Throttle", "Throttle", 1.0f},
                 {"Brake", "Brake", 1.0f},       {"Handbrake", "Handbrake", 1.0f}};
    for (const Case& c : cases) {
        InputSimulator::FingerDown(2, Middle(c.pad));
        StepFrames(20);  // axes ramp as keys do
        EXPECT_GT(Input::GetAxis(c.axis) * c.sign, 0.5f) << c.pad;
        InputSimulator::FingerUp(2, Middle(c.pad));
        StepFrames(20);
        EXPECT_EQ(Input::GetAxis(c.axis), 0.0f) << c.pad << " let go";
    }
}

}  // namespace
