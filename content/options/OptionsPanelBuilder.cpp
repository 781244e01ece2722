#include "content/options/OptionsPanelBuilder.h"

#include <string>

#include "content/ui/WidgetBlocks.h"
#include "engine/core/Handle.h"
#include "engine/input/Input.h"
#include "engine/input/Sensors.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "game/options/OptionsManager.h"
#include "game/options/QualityReadout.h"
#include "kits/vehicle/InputSettings.h"

namespace content {
namespace {

using engine::Color;
using engine::Handle;
using engine::SceneObject;
using engine::TextAlign;
using engine::Vec2;
using game::OptionsManager;
using ui::kBottom;
using ui::kCenter;
using ui::kLeft;
using ui::kTop;
using ui::kTopLeft;

// The race screen's palette: white on dark plates, the drift orange for what is chosen.
constexpr Color kText{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kCaption{0.74f, 0.78f, 0.86f, 1.0f};
constexpr Color kCard{0.05f, 0.06f, 0.09f, 0.95f};
constexpr Color kDim{0.0f, 0.0f, 0.0f, 0.6f};
constexpr Color kAccent{1.0f, 0.55f, 0.08f, 1.0f};
constexpr Color kSecondary{0.28f, 0.31f, 0.38f, 1.0f};
constexpr Color kUnavailable{0.45f, 0.47f, 0.52f, 0.6f};
constexpr Color kFieldColor{0.86f, 0.88f, 0.92f, 1.0f};  // a text box: the typed text is drawn in dark ink on it


constexpr float kRowHeight = 58.0f;   // (canvas units) one toggle or slider row
constexpr float kColumnWidth = 440.0f;
constexpr float kFirstRow = -150.0f;  // below the card's top edge, under the title and the column headings

SceneObject& Placed(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivot) {
    SceneObject& object = parent.CreateChild(std::move(name));
    object.AddComponent<engine::RectLayout>().Place(anchor, position, size, pivot);
    return object;
}

engine::TextLabel& Label(SceneObject& object, std::string text, float fontSize, Color color, TextAlign align) {
    return ui::Text(object, std::move(text), fontSize, color, align);
}

engine::Image& Plate(SceneObject& object, Color color, float cornerRadius) {
    auto& image = object.AddComponent<engine::Image>();
    image.color = color;
    image.shape = engine::ImageShape::RoundedRectangle;
    image.cornerRadius = cornerRadius;
    return image;
}

/// A column of rows under a heading; `x` is the column's left edge from the card's centre.
struct Column {
    SceneObject& card;
    float x;
    int rows = 0;

    Column(SceneObject& into, float left, const char* heading) : card(into), x(left) {
        Label(Placed(card, std::string(heading) + " Heading", kTop, {x, -110.0f}, {kColumnWidth, 44.0f}, {0.0f, 0.5f}),
              heading, 34.0f, kAccent, TextAlign::Left);
    }

    /// The next row's object, named `name` (the options read schemes and levels by it), with a caption.
    SceneObject& Row(const std::string& name, const std::string& caption, float height = kRowHeight) {
        const float y = kFirstRow - static_cast<float>(rows++) * (kRowHeight + 8.0f);
        SceneObject& row = Placed(card, name, kTop, {x, y}, {kColumnWidth, height}, {0.0f, 0.5f});
        Label(Placed(row, "Caption", kLeft, {70.0f, 0.0f}, {kColumnWidth - 70.0f, height}, {0.0f, 0.5f}), caption, 28.0f,
              kText, TextAlign::Left);
        return row;
    }
    void Skip() { ++rows; }
    /// A heading in place of the next row.
    void Heading(const char* text) {
        const float y = kFirstRow - static_cast<float>(rows++) * (kRowHeight + 8.0f);
        Label(Placed(card, std::string(text) + " Heading", kTop, {x, y}, {kColumnWidth, 44.0f}, {0.0f, 0.5f}), text,
              34.0f, kAccent, TextAlign::Left);
    }
};

/// A row of small print under a choice, filled in as the game runs.
engine::TextLabel& Note(Column& column, const std::string& name) {
    SceneObject& row = column.Row(name, "");
    engine::TextLabel& label = *row.FindComponentInChildren<engine::TextLabel>(engine::Inactive::Include);
    label.fontSize = 24.0f;
    label.color = kCaption;
    return label;
}

/// A switch that flips on its own click and reports the new state.
engine::Toggle& Switch(Column& column, const std::string& caption, Handle<engine::Toggle>& slot, OptionsManager& options,
                       void (OptionsManager::*set)(engine::Toggle&)) {
    SceneObject& row = column.Row(caption, caption);
    auto& toggle = row.AddComponent<engine::Toggle>();
    slot = &toggle;
    Handle<OptionsManager> manager(&options);
    toggle.onValueChanged.Add([manager, set, self = Handle<engine::Toggle>(&toggle)](bool) {
        if (OptionsManager* live = manager.Get(); live && self.Get()) (live->*set)(*self.Get());
    });
    return toggle;
}

/// One of a set of choices (a control scheme, a quality level): a toggle that does not flip itself; its click
/// goes to `choose`, which decides through the options what becomes of it.
engine::Toggle& Choice(Column& column, const char* name, const std::string& caption, Handle<engine::Toggle>& slot,
                       std::function<void(engine::Toggle&)> choose) {
    SceneObject& row = column.Row(name, caption);
    auto& toggle = row.AddComponent<engine::Toggle>();  // first control on the row: drawn as the check box
    toggle.interactable = false;                         // the button beside it takes the click
    toggle.colors.disabled = toggle.colors.normal;
    slot = &toggle;
    auto& button = row.AddComponent<engine::Button>();
    button.onClick.Add([choose = std::move(choose), self = Handle<engine::Toggle>(&toggle)] {
        if (engine::Toggle* live = self.Get()) choose(*live);
    });
    return toggle;
}

engine::Slider& Level(Column& column, const std::string& caption, float min, float max, bool whole,
                      Handle<engine::Slider>& slot, OptionsManager& options, void (OptionsManager::*set)(engine::Slider&)) {
    SceneObject& captionRow = column.Row(caption + " Caption", caption, 40.0f);
    captionRow.FindComponentInChildren<engine::TextLabel>(engine::Inactive::Include)->color = kCaption;
    SceneObject& row = Placed(column.card, caption, kTop, {column.x + 20.0f, kFirstRow - static_cast<float>(column.rows) * (kRowHeight + 8.0f)},
                              {kColumnWidth - 40.0f, 36.0f}, {0.0f, 0.5f});
    column.Skip();
    auto& slider = row.AddComponent<engine::Slider>();
    slider.SetRange(min, max);
    slider.wholeNumbers = whole;
    slider.colors.normal = kAccent;
    slot = &slider;
    Handle<OptionsManager> manager(&options);
    slider.onValueChanged.Add([manager, set, self = Handle<engine::Slider>(&slider)](float) {
        if (OptionsManager* live = manager.Get(); live && self.Get()) (live->*set)(*self.Get());
    });
    return slider;
}

/// A caption over a text box; what was typed is handed over when the typing ends (Enter or a click elsewhere).
engine::InputField& TextBox(Column& column, const std::string& caption, Handle<engine::InputField>& slot,
                            OptionsManager& options, void (OptionsManager::*set)(engine::InputField&)) {
    SceneObject& captionRow = column.Row(caption + " Caption", caption, 40.0f);
    captionRow.FindComponentInChildren<engine::TextLabel>(engine::Inactive::Include)->color = kCaption;
    SceneObject& row = Placed(column.card, caption, kTop, {column.x + 20.0f, kFirstRow - static_cast<float>(column.rows) * (kRowHeight + 8.0f)},
                              {kColumnWidth - 40.0f, kRowHeight}, {0.0f, 0.5f});
    column.Skip();
    Plate(row, kFieldColor, 10.0f).raycastTarget = true;
    auto& field = row.AddComponent<engine::InputField>();
    field.characterLimit = 64;
    slot = &field;
    Handle<OptionsManager> manager(&options);
    field.onEndEdit.Add([manager, set, self = Handle<engine::InputField>(&field)](const std::string&) {
        if (OptionsManager* live = manager.Get(); live && self.Get()) (live->*set)(*self.Get());
    });
    return field;
}

engine::Button& Action(SceneObject& card, const std::string& caption, float x, Color color, std::function<void()> onClick) {
    SceneObject& object = Placed(card, caption, kBottom, {x, 70.0f}, {320.0f, 84.0f}, kCenter);
    Plate(object, color, 20.0f);
    auto& button = object.AddComponent<engine::Button>();
    button.colors.highlighted = {1.18f, 1.18f, 1.18f, 1.0f};
    button.colors.pressed = {0.75f, 0.75f, 0.75f, 1.0f};
    button.onClick.Add(std::move(onClick));
    auto& text = object.CreateChild("Caption");
    auto& layout = text.AddComponent<engine::RectLayout>();
    layout.anchorMin = {0.0f, 0.0f};
    layout.anchorMax = {1.0f, 1.0f};
    layout.sizeDelta = {0.0f, 0.0f};
    Label(text, caption, 34.0f, kText, TextAlign::Center);
    return button;
}

}  // namespace

game::OptionsManager& OptionsPanelBuilder::Build(SceneObject& parent, std::function<void()> onBack,
                                                 OptionsPanelSettings settings) {
    SceneObject& panel = parent.CreateChild("Options Panel");
    auto& stretch = panel.AddComponent<engine::RectLayout>();
    stretch.anchorMin = {0.0f, 0.0f};
    stretch.anchorMax = {1.0f, 1.0f};
    stretch.sizeDelta = {0.0f, 0.0f};
    auto& dim = panel.AddComponent<engine::Image>();
    dim.color = kDim;
    dim.shape = engine::ImageShape::Rectangle;  // swallows presses meant for what lies under the panel
    auto& options = panel.AddComponent<OptionsManager>();
    Handle<OptionsManager> manager(&options);

    SceneObject& card = Placed(panel, "Card", kCenter, {0.0f, 0.0f}, {1500.0f, 900.0f}, kCenter);
    Plate(card, kCard, 28.0f).raycastTarget = false;
    Label(Placed(card, "Title", kTop, {0.0f, -50.0f}, {1200.0f, 80.0f}, kCenter), "OPTIONS", 64.0f, kText, TextAlign::Center);

    // Controls and quality: choices made through the options, which switch the other toggles of the set.
    Column controls(card, -720.0f, "CONTROLS");
    // Picking a scheme puts its on-screen controls over the race. On a desktop, clicking the chosen one again
    // switches it off and takes them away (the keyboard and controllers drive either way); on a touch screen
    // the chosen scheme stays, as something has to drive.
    auto scheme = [manager](engine::Toggle& toggle) {
        OptionsManager* live = manager.Get();
        if (live == nullptr) return;
        if (toggle.IsOn() && engine::Input::PointerIsTouch()) return;
        live->SetControllerType(toggle);
        OptionsManager::ShowOnScreenControls(toggle.IsOn() || engine::Input::PointerIsTouch());
    };
    Choice(controls, "Touchscreen", "BUTTONS", options.touch, scheme);
    engine::Toggle& tilt = Choice(controls, "Accelerometer", "TILT", options.tilt, scheme);
    if (!engine::Sensors::HasAccelerometer()) {
        // Nothing to steer with: the choice says so and cannot be made.
        tilt.colors.disabled = kUnavailable;
        tilt.Object().FindComponent<engine::Button>()->interactable = false;
        engine::TextLabel* caption = tilt.Object().FindComponentInChildren<engine::TextLabel>(engine::Inactive::Include);
        caption->text = "TILT (NO SENSOR)";
        caption->color = kUnavailable;
    }
    Choice(controls, "SteeringWheel", "STEERING WHEEL", options.steeringWheel, scheme);
    Choice(controls, "Joystick", "JOYSTICK", options.joystick, scheme);
    // A click on the chosen level keeps it; on another makes it the level.
    auto quality = [manager](engine::Toggle& toggle) {
        OptionsManager* live = manager.Get();
        if (live == nullptr || toggle.IsOn()) return;
        live->SetQuality(toggle);
        toggle.SetIsOnWithoutNotify(true);  // the options leave the pressed level to its click
    };
    controls.Heading("QUALITY");
    Choice(controls, "Low", "LOW", options.low, quality);
    Choice(controls, "Medium", "MEDIUM", options.med, quality);
    Choice(controls, "High", "HIGH", options.high, quality);
    auto& readout = panel.AddComponent<game::QualityReadout>();
    readout.picked = &Note(controls, "Picked Level");
    readout.resolution = &Note(controls, "Resolution");

    Column picture(card, -230.0f, "PICTURE");
    Switch(picture, "LENS FLARES", options.lensflare, options, &OptionsManager::SetLensFlare);
    Switch(picture, "BLOOM", options.bloom, options, &OptionsManager::SetBloom);
    Switch(picture, "MOTION BLUR", options.motionBlur, options, &OptionsManager::SetMotionBlur);
    Switch(picture, "AMBIENT OCCLUSION", options.ambientOcclusion, options, &OptionsManager::SetAO);
    Switch(picture, "ANTI-ALIASING", options.antiAliasing, options, &OptionsManager::SetAntiAliasing);
    Switch(picture, "SHADOWS", options.shadows, options, &OptionsManager::SetShadows);
    Switch(picture, "ROAD REFLECTIONS", options.SSR, options, &OptionsManager::SetSSR);
    Switch(picture, "FINE REFLECTIONS", options.RTReflections, options, &OptionsManager::SetRTReflections);

    Column sound(card, 260.0f, "VIEW AND SOUND");
    Level(sound, "DRAW DISTANCE", 100.0f, 1000.0f, true, options.drawDistance, options, &OptionsManager::SetDrawDistance);
    Level(sound, "MASTER VOLUME", 0.0f, 1.0f, false, options.masterVolume, options, &OptionsManager::SetMasterVolume);
    Level(sound, "MUSIC VOLUME", 0.0f, 1.0f, false, options.musicVolume, options, &OptionsManager::SetMusicVolume);
    Switch(sound, "SHOW ADS", options.showAds, options, &OptionsManager::SetShowAds);
    TextBox(sound, "ROOM SERVER", options.roomServer, options, &OptionsManager::SetRoomServer);

    Handle<SceneObject> self(&panel);
    const float backX = settings.withQuitButton ? -190.0f : 0.0f;
    Action(card, "BACK", backX, kAccent, [self, onBack = std::move(onBack)] {
        if (SceneObject* live = self.Get()) live->SetActive(false);
        if (onBack) onBack();
    });
    if (settings.withQuitButton)
        Action(card, "QUIT GAME", 190.0f, kSecondary, [manager] {
            if (OptionsManager* live = manager.Get()) live->QuitGame();
        });
    panel.SetActive(false);
    return options;
}

}  // namespace content
