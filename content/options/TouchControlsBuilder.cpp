/*
 * Builds the touch controls as a tree of hidden groups and hands back the one component that knows
 * them all. Pad and Stick make the round widgets, whose images and captions leave raycasts alone
 * because the touch zones read the finger themselves. Build places them in groups, adds tilt
 * steering to the root and then stores the groups in MobileControls. Nothing shows when Build
 * returns: the groups are inactive and tilt is disabled, so a later switch has to turn on what is
 * wanted.
 */
#include "content/options/TouchControlsBuilder.h"

#include <string>

#include "content/ui/WidgetBlocks.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/TextLabel.h"
#include "game/options/MobileControls.h"
#include "game/options/ScreenStick.h"
#include "game/options/TiltSteering.h"
#include "kits/vehicle/TouchDriveButton.h"

namespace content {
namespace {

using engine::SceneObject;
using ui::Stretched;
using engine::Vec2;
using vehicle::DriveControl;

constexpr engine::Color kPad{0.03f, 0.04f, 0.07f, 0.45f};
constexpr engine::Color kLabel{1.0f, 1.0f, 1.0f, 0.85f};
// Build derives the spacing of the pads from this size, so a larger pad moves its neighbours along
// and keeps the 30-unit gap.
constexpr float kPadSize = 190.0f;  // (canvas units) about 2 cm on a phone held sideways
constexpr float kMargin = 24.0f;

// The anchor is passed to Place twice, as the first and the last argument, so a pad in the right
// corner needs a negative x to move inwards, while one on the left needs a positive x.
void Pad(SceneObject& parent, const char* name, const char* caption, Vec2 anchor, Vec2 position, DriveControl control) {
    SceneObject& pad = parent.CreateChild(name);
    pad.AddComponent<engine::RectLayout>().Place(anchor, position, {kPadSize, kPadSize}, anchor);
    auto& image = pad.AddComponent<engine::Image>();
    image.color = kPad;
    image.shape = engine::ImageShape::Circle;
    image.raycastTarget = false;  // the touch zone takes the finger, not the UI
    auto& label = Stretched(pad, "Caption").AddComponent<engine::TextLabel>();
    label.text = caption;
    label.fontSize = 44.0f;
    label.color = kLabel;
    label.align = engine::TextAlign::Center;
    label.raycastTarget = false;
    pad.AddComponent<vehicle::TouchDriveButton>().control = control;
}

/// A round widget that a finger drags: the stick or the wheel.
void Stick(SceneObject& parent, const char* name, const char* caption, game::StickKind kind) {
    // Larger than a pad, since the finger drags across it instead of only pressing it.
    constexpr float kSize = 360.0f;
    SceneObject& object = parent.CreateChild(name);
    // Both sticks get this same corner, which the steer buttons use too, so only one of the three
    // can sensibly be active at a time.
    object.AddComponent<engine::RectLayout>().Place({0.0f, 0.0f}, {kMargin, kMargin}, {kSize, kSize}, {0.0f, 0.0f});
    auto& image = object.AddComponent<engine::Image>();
    image.color = kPad;
    image.shape = engine::ImageShape::Circle;
    image.raycastTarget = false;
    auto& label = Stretched(object, "Caption").AddComponent<engine::TextLabel>();
    label.text = caption;
    label.fontSize = 40.0f;
    label.color = kLabel;
    label.align = engine::TextAlign::Center;
    label.raycastTarget = false;
    object.AddComponent<game::ScreenStick>().kind = kind;
}

}  // namespace

game::MobileControls& TouchControlsBuilder::Build(SceneObject& parent) {
    SceneObject& root = Stretched(parent, "Mobile Controls");
    constexpr Vec2 kBottomLeft{0.0f, 0.0f};
    constexpr Vec2 kBottomRight{1.0f, 0.0f};
    // Pad width plus a gap of 30: 190 + 30 = 220, so the second steer button starts at x = 24 +
    // 220 = 244.
    const float step = kPadSize + 30.0f;

    SceneObject& steer = Stretched(root, "Steer Buttons");
    Pad(steer, "Steer Left", "<", kBottomLeft, {kMargin, kMargin}, DriveControl::SteerLeft);
    Pad(steer, "Steer Right", ">", kBottomLeft, {kMargin + step, kMargin}, DriveControl::SteerRight);
    // Above the speed gauge in the bottom right corner.
    SceneObject& pedals = Stretched(root, "Pedals");
    const float above = 250.0f;
    Pad(pedals, "Throttle", "GAS", kBottomRight, {-kMargin, above}, DriveControl::Throttle);
    Pad(pedals, "Brake", "BRK", kBottomRight, {-kMargin - step, above}, DriveControl::Brake);
    // Half a step sideways and a full step up centres the handbrake over the two pedals: x = -24 -
    // 110 = -134, y = 250 + 220 = 470.
    Pad(pedals, "Handbrake", "HB", kBottomRight, {-kMargin - step * 0.5f, above + step}, DriveControl::Handbrake);
    SceneObject& sticks = Stretched(root, "Sticks");
    Stick(sticks, "Steering Wheel", "( O )", game::StickKind::SteeringWheel);
    Stick(sticks, "Joystick", "+", game::StickKind::Joystick);

    auto& tilt = root.AddComponent<game::TiltSteering>();
    tilt.SetEnabled(false);
    auto& controls = root.AddComponent<game::MobileControls>();
    controls.steerButtons = &steer;
    controls.pedals = &pedals;
    // Looked up by name, so the string has to match the one given to Stick above.
    controls.wheel = sticks.FindChild("Steering Wheel");
    controls.joystick = sticks.FindChild("Joystick");
    controls.tilt = &tilt;
    // Hidden one by one, the wheel and the joystick separately, because they share the "Sticks"
    // parent, which itself stays active.
    for (SceneObject* group : {&steer, &pedals, controls.wheel.Get(), controls.joystick.Get()}) group->SetActive(false);
    return controls;
}

}  // namespace content
