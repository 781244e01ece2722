/*
 * Simulated fingers press two touch pads on a canvas, and the named input axes are read back,
 * which covers the path from touch to axis. Sliding off a pad, or hiding it under the finger, has
 * to leave its axis at zero.
 */
#include "kits/vehicle/TouchDriveButton.h"

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/InputSimulator.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectLayout.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::Input;
using engine::InputSimulator;

class TouchDriveButtonTest : public testing_support::RuntimeFixture {
protected:
    // Uses the base fixture's runtime, so as a derived member it is destroyed first.
    engine::InputSystem input{runtime, engine::InputMap::Defaults()};
};

TEST_F(TouchDriveButtonTest, APedalOnTheCanvasPushesItsAxisWhileTouched) {
    Input::SetScreenSize({1280.0f, 720.0f});
    auto& canvas = Create("hud");
    canvas.AddComponent<engine::Canvas>();
    auto& pedal = canvas.CreateChild("gas");
    // Bottom right corner, 300 x 300 canvas units: 200 x 200 pixels on this screen.
    pedal.AddComponent<engine::RectLayout>().Place({1.0f, 0.0f}, {0.0f, 0.0f}, {300.0f, 300.0f}, {1.0f, 0.0f});
    auto& gas = pedal.AddComponent<vehicle::TouchDriveButton>();
    gas.control = vehicle::DriveControl::Throttle;
    auto& left = canvas.CreateChild("left");
    left.AddComponent<engine::RectLayout>().Place({0.0f, 0.0f}, {0.0f, 0.0f}, {300.0f, 300.0f}, {0.0f, 0.0f});
    auto& steerLeft = left.AddComponent<vehicle::TouchDriveButton>();
    steerLeft.control = vehicle::DriveControl::SteerLeft;
    runtime.Step(kFrame);

    // The pedal covers x 1080 to 1280 and y 0 to 200, so this is its centre.
    InputSimulator::FingerDown(1, {1180.0f, 100.0f});
    InputSimulator::FingerDown(2, {100.0f, 150.0f});
    StepFrames(6);  // the pads ramp as the input map says
    EXPECT_TRUE(gas.IsHeld());
    EXPECT_TRUE(steerLeft.IsHeld());
    EXPECT_EQ(Input::GetAxis("Throttle"), 1.0f);
    EXPECT_LT(Input::GetAxis("Steer"), 0.0f);

    InputSimulator::FingerMove(1, {1000.0f, 100.0f});  // 280 pixels from the right edge: off the pedal
    runtime.Step(kFrame);
    EXPECT_FALSE(gas.IsHeld());
    // One frame after release the axis has only begun to fall, hence the further 20 frames before
    // expecting zero.
    EXPECT_LT(Input::GetAxis("Throttle"), 1.0f);
    StepFrames(20);
    EXPECT_EQ(Input::GetAxis("Throttle"), 0.0f);

    // A hidden pedal stops working.
    InputSimulator::FingerMove(1, {1180.0f, 100.0f});
    // The finger is back over the pedal first; otherwise the axis, already zero, would prove
    // nothing about hiding.
    pedal.SetActive(false);
    runtime.Step(kFrame);
    EXPECT_EQ(Input::GetAxis("Throttle"), 0.0f);
}

}  // namespace
