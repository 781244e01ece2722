#include "content/options/TouchControlsBuilder.h"

#include <string>

#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/TextLabel.h"
#include "game/options/MobileControls.h"
#include "kits/vehicle/TouchDriveButton.h"

namespace content {
namespace {

using engine::SceneObject;
using engine::Vec2;
using vehicle::DriveControl;

constexpr engine::Color kPad{0.03f, 0.04f, 0.07f, 0.45f};
constexpr engine::Color kLabel{1.0f, 1.0f, 1.0f, 0.85f};
constexpr float kPadSize = 190.0f;  // (canvas units) about 2 cm on a phone held sideways
constexpr float kMargin = 24.0f;

SceneObject& Stretched(SceneObject& parent, std::string name) {
    SceneObject& object = parent.CreateChild(std::move(name));
    auto& layout = object.AddComponent<engine::RectLayout>();
    layout.anchorMin = {0.0f, 0.0f};
    layout.anchorMax = {1.0f, 1.0f};
    layout.sizeDelta = {0.0f, 0.0f};
    return object;
}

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

}  // namespace

game::MobileControls& TouchControlsBuilder::Build(SceneObject& parent) {
    SceneObject& root = Stretched(parent, "Mobile Controls");
    SceneObject& buttons = Stretched(root, "Touch Buttons");
    const float step = kPadSize + 30.0f;
    constexpr Vec2 kBottomLeft{0.0f, 0.0f};
    constexpr Vec2 kBottomRight{1.0f, 0.0f};
    Pad(buttons, "Steer Left", "<", kBottomLeft, {kMargin, kMargin}, DriveControl::SteerLeft);
    Pad(buttons, "Steer Right", ">", kBottomLeft, {kMargin + step, kMargin}, DriveControl::SteerRight);
    Pad(buttons, "Handbrake", "HB", kBottomLeft, {kMargin + step * 0.5f, kMargin + step}, DriveControl::Handbrake);
    // Above the speed gauge in the bottom right corner.
    const float above = 250.0f;
    Pad(buttons, "Throttle", "GAS", kBottomRight, {-kMargin, above}, DriveControl::Throttle);
    Pad(buttons, "Brake", "BRK", kBottomRight, {-kMargin - step, above}, DriveControl::Brake);
    buttons.SetActive(false);
    auto& controls = root.AddComponent<game::MobileControls>();
    controls.touchButtons = &buttons;
    return controls;
}

}  // namespace content
