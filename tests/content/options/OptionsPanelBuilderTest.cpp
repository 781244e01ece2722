// The options panel as the player uses it: shown, clicked and dragged through pointer routing on a canvas.

#include "content/options/OptionsPanelBuilder.h"

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/InputSimulator.h"
#include "engine/input/InputSystem.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/GraphicsQuality.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiSystem.h"
#include "game/options/OptionsManager.h"
#include "game/profile/PreferenceStoreX.h"
#include "kits/vehicle/InputSettings.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::SceneObject;
using engine::Vec2;

// Drives the built options panel by pointer and checks where each choice ends up: the preference
// store, the graphics level, the vehicle input settings and the panel's own toggles. The panel is
// built hidden, so a test calls Show before it presses anything. Controls are looked up by object
// name and pressed at a fraction of their rectangle, which serves buttons, toggles and sliders
// alike. Input settings and the graphics level are reached through static calls rather than the
// fixture, so tests that change them also set them again.
constexpr Vec2 kScreen{1920.0f, 1080.0f};

class OptionsPanelBuilderTest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        engine::Input::SetScreenSize(kScreen);
        SceneObject& root = Create("Menu");
        root.AddComponent<engine::Canvas>().referenceResolution = kScreen;
        // The callback counts presses of BACK, so a test can tell one call from none or two.
        options = &content::OptionsPanelBuilder::Build(root, [this] { ++backs; }, {.withQuitButton = true});
        panel = &options->Object();
        StepFrames(1);
    }

    void Show() {
        panel->SetActive(true);
        StepFrames(1);
    }
    SceneObject& Named(const std::string& name) {
        // Inactive objects are searched too, so controls are found while the panel is still
        // hidden. The first match in hierarchy order wins if a name occurs twice.
        for (SceneObject* object : panel->Hierarchy(engine::Inactive::Include))
            if (object->Name() == name) return *object;
        // The failure is recorded without stopping the test, and the panel is returned because a
        // reference has to name something.
        ADD_FAILURE() << "no " << name;
        return *panel;
    }
    /// Presses and releases at a fraction across the object's rectangle (0.5: its middle).
    void Press(SceneObject& object, float across = 0.5f) {
        const engine::UiRect rect = object.FindComponent<engine::RectLayout>()->PixelRect(kScreen);
        // Only x follows the fraction; y stays in the middle. On a slider from x 400 to 800, 0.25
        // presses at 400 + 400 * 0.25 = 500.
        const Vec2 at{rect.min.x + (rect.max.x - rect.min.x) * across, rect.Center().y};
        engine::InputSimulator::PointerMove(at);
        engine::InputSimulator::PointerDown(at);
        // Press and release get a frame each, so the UI sees the button held before it sees it let
        // go.
        StepFrames(1);
        engine::InputSimulator::PointerUp(at);
        StepFrames(1);
    }
    // The name must be that of the object carrying the Toggle itself, since neither parents nor
    // children are searched.
    bool IsOn(const std::string& name) { return Named(name).FindComponent<engine::Toggle>()->IsOn(); }

    testing_support::MemoryPrefs prefs;
    // The runtime belongs to the base fixture, so it is built before these members take it and
    // destroyed after them.
    engine::InputSystem input{runtime, engine::InputMap::Defaults()};
    engine::UiSystem ui{runtime};
    game::OptionsManager* options = nullptr;
    SceneObject* panel = nullptr;
    int backs = 0;
};

TEST_F(OptionsPanelBuilderTest, EveryControlOfTheOptionsIsOnThePanelAndItStartsHidden) {
    EXPECT_FALSE(panel->ActiveSelf());
    const game::OptionsManager& o = *options;
    // Checked before the panel is ever shown, so the references must come from Build and not from
    // activation.
    for (bool wired : {o.touch.Alive(), o.tilt.Alive(), o.steeringWheel.Alive(), o.joystick.Alive(), o.low.Alive(), o.med.Alive(), o.high.Alive(),
                       o.bloom.Alive(), o.lensflare.Alive(), o.motionBlur.Alive(), o.ambientOcclusion.Alive(),
                       o.antiAliasing.Alive(), o.shadows.Alive(), o.RTReflections.Alive(), o.SSR.Alive(),
                       o.drawDistance.Alive(), o.masterVolume.Alive(), o.musicVolume.Alive()})
        EXPECT_TRUE(wired);
    // The options pick schemes and levels by these names.
    EXPECT_EQ(o.touch->Object().Name(), "Touchscreen");
    EXPECT_EQ(o.tilt->Object().Name(), "Accelerometer");
    EXPECT_EQ(o.steeringWheel->Object().Name(), "SteeringWheel");
    EXPECT_EQ(o.joystick->Object().Name(), "Joystick");
    EXPECT_EQ(o.low->Object().Name(), "Low");
    EXPECT_EQ(o.med->Object().Name(), "Medium");
    EXPECT_EQ(o.high->Object().Name(), "High");
}

TEST_F(OptionsPanelBuilderTest, ClicksAndDragsStoreAtOnceAndTheSavedValuesShowNextTime) {
    Show();
    EXPECT_TRUE(IsOn("BLOOM")) << "a fresh save";
    EXPECT_FALSE(IsOn("SHADOWS"));
    Press(Named("BLOOM"));
    Press(Named("SHADOWS"));
    // Each fallback is the opposite of the expected value, so a key that was never written fails
    // the check instead of passing by its default.
    EXPECT_FALSE(game::PreferenceStoreX::GetBool("Bloom", true));
    EXPECT_TRUE(game::PreferenceStoreX::GetBool("Shadows", false));

    Press(Named("MUSIC VOLUME"), 0.25f);
    EXPECT_NEAR(engine::PreferenceStore::GetFloat("MusicVolume", 1.0f), 0.25f, 0.01f);
    Press(Named("DRAW DISTANCE"), 0.5f);
    // The range is 900 m wide, so halfway is 100 + 900 * 0.5 = 550. The tolerance covers rounding
    // to whole pixels and metres.
    EXPECT_NEAR(engine::PreferenceStore::GetInt("DrawDistance", 0), 550, 2) << "halfway along 100..1000 m";

    Press(Named("High"));
    EXPECT_EQ(engine::GraphicsQuality::Level(), 2);
    EXPECT_TRUE(IsOn("High"));
    EXPECT_FALSE(IsOn("Medium"));
    // A lone toggle would switch off on a second click; a quality level has to stay on, as one is
    // always in force.
    Press(Named("High"));
    EXPECT_TRUE(IsOn("High")) << "clicking the chosen level keeps it chosen";
    EXPECT_EQ(engine::GraphicsQuality::Level(), 2);
    // Changed behind the panel's back: High was the last level clicked, so Medium can only show
    // below if the panel reads the engine's level when it opens again.
    engine::GraphicsQuality::SetLevel(1);

    Press(Named("BACK"));
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_EQ(backs, 1);
    Show();
    EXPECT_FALSE(IsOn("BLOOM"));
    EXPECT_TRUE(IsOn("SHADOWS"));
    EXPECT_TRUE(IsOn("Medium")) << "the level the engine runs at now";
    EXPECT_NEAR(options->musicVolume->Value(), 0.25f, 0.01f);
}

TEST_F(OptionsPanelBuilderTest, OnAPhoneTheButtonsAndJoystickCanBeChosenAndTiltSaysWhenThereIsNoSensor) {
    // Set before the panel is shown, so it already finds a phone when it picks the toggle to
    // light.
    vehicle::InputSettings::Current().controllerType = vehicle::ControllerType::Mobile;
    Show();
    EXPECT_TRUE(IsOn("Touchscreen"));
    Press(Named("Joystick"));
    // The fallback of -1 is no stored scheme, so 3 proves that the press wrote the joystick's
    // number.
    EXPECT_EQ(engine::PreferenceStore::GetInt("ControllerType", -1), 3);
    EXPECT_TRUE(IsOn("Joystick"));
    EXPECT_FALSE(IsOn("Touchscreen"));
    EXPECT_EQ(vehicle::InputSettings::Current().mobileController, vehicle::MobileController::Joystick);

    // No accelerometer here (a desktop under Xvfb): tilt cannot be chosen and says why.
    SceneObject& tilt = Named("Accelerometer");
    EXPECT_EQ(tilt.FindComponentInChildren<engine::TextLabel>()->text, "TILT (NO SENSOR)");
    Press(tilt);
    // Still the joystick's 3 from the press above: a refused tilt leaves the earlier choice
    // stored.
    EXPECT_EQ(engine::PreferenceStore::GetInt("ControllerType", -1), 3);
    EXPECT_FALSE(IsOn("Accelerometer"));
    // The settings are static and this fixture has no TearDown, so the phone would otherwise carry
    // over into the next test.
    vehicle::InputSettings::Current().controllerType = vehicle::ControllerType::Keyboard;
}

TEST_F(OptionsPanelBuilderTest, OnTheDesktopPickingASchemeBringsItsControlsAndPickingItAgainTakesThemAway) {
    Show();
    Press(Named("Touchscreen"));
    EXPECT_EQ(vehicle::InputSettings::Current().controllerType, vehicle::ControllerType::Mobile);
    EXPECT_EQ(engine::PreferenceStore::GetInt("ControllerType", -1), 0);
    EXPECT_EQ(engine::PreferenceStore::GetInt("OnScreenControls", -1), 1) << "kept for the next start";
    EXPECT_TRUE(IsOn("Touchscreen"));
    // Unlike the quality levels, a scheme on the desktop can be clicked off, which hands the car
    // back to the keyboard.
    Press(Named("Touchscreen"));
    EXPECT_FALSE(IsOn("Touchscreen"));
    EXPECT_EQ(vehicle::InputSettings::Current().controllerType, vehicle::ControllerType::Keyboard);
    EXPECT_EQ(engine::PreferenceStore::GetInt("OnScreenControls", -1), 0);
    // The scheme and its visibility are separate keys: the 0 is left from the first press, and
    // only OnScreenControls changed.
    EXPECT_EQ(engine::PreferenceStore::GetInt("ControllerType", -1), 0) << "nothing stored by switching off";
}

}  // namespace
