// The options screen's component: what it restores from the save, what it stores, what it applies and when
// it announces a change, on a screen built from just its controls.

#include "game/options/OptionsManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/prefs/PreferenceStore.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsQuality.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "game/online/RoomService.h"
#include "game/options/ImageEffectsOptions.h"
#include "game/profile/PreferenceStoreX.h"
#include "game/services/AdManager.h"
#include "kits/multiplayer/ConnectionSettings.h"
#include "kits/vehicle/InputSettings.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::PreferenceStore;
using engine::Toggle;
using game::OptionsManager;
using game::PreferenceStoreX;

// Runs the options component on a bare screen: a test sets a control without notifying, calls the
// matching setter by hand, then reads back the preference store, the engine settings and the
// controls. SetUp leaves the screen hidden, so a test can fill or empty handles and prepare the
// save before Show() makes the component restore from it. Hiding the screen, stepping a frame and
// calling Show() again checks what comes back from the save. The `raised` counter listens to the
// change event throughout and tells setters that announce from paths that stay quiet.
class OptionsManagerTest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        screen = &Create("Options");
        // Must come before the component is added: the handles below are still empty, and an
        // active screen could restore its controls before they are there.
        screen->SetActive(false);  // shown by the test, as the menu shows it
        manager = &screen->AddComponent<OptionsManager>();
        // The object names matter for the control schemes, because SetControllerType picks the
        // scheme by the name of the toggle it is given. Renaming one here without the component
        // would make it an unknown scheme.
        for (auto [slot, name] : {std::pair{&OptionsManager::touch, "Touchscreen"}, {&OptionsManager::tilt, "Accelerometer"},
                                  {&OptionsManager::steeringWheel, "SteeringWheel"}, {&OptionsManager::joystick, "Joystick"}, {&OptionsManager::low, "Low"},
                                  {&OptionsManager::med, "Medium"}, {&OptionsManager::high, "High"}})
            manager->*slot = &AddToggle(name);
        // These can all share one name, since each effect has its own setter and nothing has to be
        // told apart by name.
        for (auto slot : {&OptionsManager::bloom, &OptionsManager::lensflare, &OptionsManager::motionBlur,
                          &OptionsManager::ambientOcclusion, &OptionsManager::antiAliasing, &OptionsManager::shadows,
                          &OptionsManager::RTReflections, &OptionsManager::SSR})
            manager->*slot = &AddToggle("Effect");
        // The range has to hold every distance the tests use, from the default 300 up to 900.
        manager->drawDistance = &AddSlider("Draw Distance", 100.0f, 1000.0f);
        manager->masterVolume = &AddSlider("Master Volume", 0.0f, 1.0f);
        manager->musicVolume = &AddSlider("Music Volume", 0.0f, 1.0f);
        // The event is static while the handler writes to this fixture, so the connection is kept
        // as a member beside the counter it feeds.
        changes = OptionsManager::OnOptionsChanged.Connect([this] { ++raised; });
        // The level belongs to the engine, not to the save, so it is pinned here. The tests count
        // on starting from 1, which lights the medium toggle.
        engine::GraphicsQuality::SetLevel(1);
    }

    Toggle& AddToggle(const std::string& name) { return screen->CreateChild(name).AddComponent<Toggle>(); }
    engine::Slider& AddSlider(const std::string& name, float min, float max) {
        auto& slider = screen->CreateChild(name).AddComponent<engine::Slider>();
        slider.SetRange(min, max);
        return slider;
    }
    // The stepped frame lets the restore finish before a test looks at the controls. To restore a
    // second time, the screen has to be hidden first.
    void Show() {
        screen->SetActive(true);
        StepFrames(1);
    }
    // Takes a pointer to member so one helper reads any toggle. The handle is dereferenced
    // unchecked, so a slot a test has emptied must not be passed.
    bool On(engine::Handle<Toggle> OptionsManager::*slot) const { return (manager->*slot).Get()->IsOn(); }

    testing_support::MemoryPrefs prefs;
    engine::SceneObject* screen = nullptr;
    OptionsManager* manager = nullptr;
    engine::Connection changes;
    int raised = 0;
};

TEST_F(OptionsManagerTest, AFreshSaveShowsTheDefaults) {
    // Set before Show(), because the controller type in force when the screen is shown decides
    // whether a scheme toggle is lit.
    vehicle::InputSettings::Current().controllerType = vehicle::ControllerType::Mobile;
    Show();
    EXPECT_TRUE(On(&OptionsManager::lensflare));
    EXPECT_TRUE(On(&OptionsManager::bloom));
    EXPECT_TRUE(On(&OptionsManager::motionBlur));
    EXPECT_TRUE(On(&OptionsManager::ambientOcclusion));
    EXPECT_TRUE(On(&OptionsManager::antiAliasing));
    EXPECT_FALSE(On(&OptionsManager::shadows));
    EXPECT_FALSE(On(&OptionsManager::RTReflections));
    EXPECT_FALSE(On(&OptionsManager::SSR));
    EXPECT_EQ(manager->drawDistance.Get()->Value(), 300.0f);
    EXPECT_EQ(manager->masterVolume.Get()->Value(), 1.0f);
    EXPECT_EQ(manager->musicVolume.Get()->Value(), 1.0f);
    EXPECT_TRUE(On(&OptionsManager::touch)) << "scheme 0 on a phone";
    EXPECT_FALSE(On(&OptionsManager::tilt));
    EXPECT_FALSE(On(&OptionsManager::joystick));
    EXPECT_TRUE(On(&OptionsManager::med)) << "the engine starts at level 1";
    EXPECT_EQ(raised, 0) << "showing the screen announces nothing";
    EXPECT_EQ(OptionsManager::Instance(), manager);
}

TEST_F(OptionsManagerTest, EveryControlStoresAtOnceAndIsRestoredWhenTheScreenIsShownAgain) {
    Show();
    using Set = std::function<void(OptionsManager&, Toggle&)>;
    struct Case {
        engine::Handle<Toggle> OptionsManager::*toggle;
        Set set;
        const char* key;
    } switches[] = {
        {&OptionsManager::lensflare, [](OptionsManager& o, Toggle& t) { o.SetLensFlare(t); }, "LensFlare"},
        {&OptionsManager::bloom, [](OptionsManager& o, Toggle& t) { o.SetBloom(t); }, "Bloom"},
        {&OptionsManager::motionBlur, [](OptionsManager& o, Toggle& t) { o.SetMotionBlur(t); }, "MotionBlur"},
        {&OptionsManager::ambientOcclusion, [](OptionsManager& o, Toggle& t) { o.SetAO(t); }, "AO"},
        {&OptionsManager::antiAliasing, [](OptionsManager& o, Toggle& t) { o.SetAntiAliasing(t); }, "AntiAliasing"},
        {&OptionsManager::shadows, [](OptionsManager& o, Toggle& t) { o.SetShadows(t); }, "Shadows"},
        {&OptionsManager::RTReflections, [](OptionsManager& o, Toggle& t) { o.SetRTReflections(t); }, "RTReflections"},
        {&OptionsManager::SSR, [](OptionsManager& o, Toggle& t) { o.SetSSR(t); }, "SSR"},
    };
    // Each switch is flipped away from its default, so five end up stored off and three stored on.
    for (const Case& c : switches) {
        Toggle& toggle = *(manager->*c.toggle).Get();
        const bool flipped = !toggle.IsOn();
        // Changing the toggle quietly leaves the direct call below as the only thing that can
        // store the value or raise the event.
        toggle.SetIsOnWithoutNotify(flipped);
        const int before = raised;
        c.set(*manager, toggle);
        // The fallback is the opposite of what is expected, so a missing key fails. Bloom starts
        // on: flipped is false, the fallback is true, and a store that never happened would read
        // true.
        EXPECT_EQ(PreferenceStoreX::GetBool(c.key, !flipped), flipped) << c.key;
        EXPECT_EQ(raised, before + 1) << c.key;
    }
    manager->drawDistance.Get()->SetValueWithoutNotify(450.9f);
    manager->SetDrawDistance(*manager->drawDistance.Get());
    EXPECT_EQ(PreferenceStore::GetInt("DrawDistance", 0), 450) << "whole metres, truncated";
    manager->masterVolume.Get()->SetValueWithoutNotify(0.25f);
    manager->SetMasterVolume(*manager->masterVolume.Get());
    manager->musicVolume.Get()->SetValueWithoutNotify(0.75f);
    manager->SetMusicVolume(*manager->musicVolume.Get());
    EXPECT_FLOAT_EQ(PreferenceStore::GetFloat("MasterVolume", 1.0f), 0.25f);
    EXPECT_FLOAT_EQ(PreferenceStore::GetFloat("MusicVolume", 1.0f), 0.75f);
    // Eight switches and three sliders, one announcement each.
    EXPECT_EQ(raised, 11);

    // Scribble over the controls, then show the screen again: the save wins.
    screen->SetActive(false);
    StepFrames(1);
    // Everything is put to off, so the shadows and SSR checks below pass only if the stored "on"
    // is brought back. Lens flare was stored off, and its check shows that the save beats the
    // default of on.
    for (const Case& c : switches) (manager->*c.toggle).Get()->SetIsOnWithoutNotify(false);
    manager->drawDistance.Get()->SetValueWithoutNotify(900.0f);
    manager->masterVolume.Get()->SetValueWithoutNotify(1.0f);
    Show();
    EXPECT_FALSE(On(&OptionsManager::lensflare));
    EXPECT_TRUE(On(&OptionsManager::shadows));
    EXPECT_TRUE(On(&OptionsManager::SSR));
    EXPECT_EQ(manager->drawDistance.Get()->Value(), 450.0f);
    EXPECT_FLOAT_EQ(manager->masterVolume.Get()->Value(), 0.25f);
    EXPECT_FLOAT_EQ(manager->musicVolume.Get()->Value(), 0.75f);

    manager->OnUpdate();
    // Eleven from the setters plus this one, so hiding and showing the screen in between added
    // none.
    EXPECT_EQ(raised, 12) << "OnUpdate announces";
    EXPECT_EQ(PreferenceStore::GetInt("DrawDistance", 0), 450) << "and stores nothing";
}

TEST_F(OptionsManagerTest, AMissingEffectToggleOrSliderIsSkipped) {
    // Emptied before the screen is first shown, so the restore itself meets the missing controls.
    manager->bloom = {};
    manager->drawDistance = {};
    // Shadows are off by default, so finding the toggle on proves the stored value was restored
    // despite the two gaps.
    PreferenceStoreX::SetBool("Shadows", true);
    Show();
    EXPECT_TRUE(On(&OptionsManager::shadows));
}

TEST_F(OptionsManagerTest, PickingAControlSchemeStoresItSetsTheKitAndSwitchesTheSchemeToggles) {
    vehicle::InputSettings::Current().controllerType = vehicle::ControllerType::Mobile;
    Show();
    struct Case {
        const char* name;
        int stored;  // "ControllerType" afterwards; -1 nothing stored
        // The scheme toggles that are on afterwards.
        bool touch = false, tilt = false, steeringWheel = false, joystick = false;
    } cases[] = {
        {.name = "Accelerometer", .stored = 1, .tilt = true},
        {.name = "Joystick", .stored = 3, .joystick = true},
        {.name = "SteeringWheel", .stored = 2, .steeringWheel = true},
        {.name = "Touchscreen", .stored = 0, .touch = true},
        {.name = "Keyboard", .stored = 0, .touch = true},  // no scheme of that name: nothing changes
    };
    for (const Case& c : cases) {
        // A new toggle, not the one the manager holds: only its name selects the scheme, and the
        // manager then switches its own four toggles to match.
        Toggle& pressed = screen->CreateChild(c.name).AddComponent<Toggle>();
        const int before = raised;
        manager->SetControllerType(pressed);
        EXPECT_EQ(PreferenceStore::GetInt("ControllerType", -1), c.stored) << c.name;
        // The stored number is the enumerator's own value: 0 touch, 1 tilt, 2 wheel, 3 joystick.
        // Reordering the enum would change what existing saves mean.
        EXPECT_EQ(static_cast<int>(vehicle::InputSettings::Current().mobileController), c.stored) << c.name;
        EXPECT_EQ(On(&OptionsManager::touch), c.touch) << c.name;
        EXPECT_EQ(On(&OptionsManager::tilt), c.tilt) << c.name;
        EXPECT_EQ(On(&OptionsManager::steeringWheel), c.steeringWheel) << c.name;
        EXPECT_EQ(On(&OptionsManager::joystick), c.joystick) << c.name;
        // This holds for the unknown name as well: it stores nothing new but is still announced
        // once.
        EXPECT_EQ(raised, before + 1) << c.name;
    }

    // Pressing a scheme that is already on switches it off and stores nothing.
    Toggle& touch = *manager->touch.Get();
    // Touch is on at this point because the "Touchscreen" row picked it and the "Keyboard" row
    // after it left the toggles alone.
    const int before = raised;
    manager->SetControllerType(touch);
    EXPECT_FALSE(touch.IsOn());
    EXPECT_EQ(PreferenceStore::GetInt("ControllerType", -1), 0);
    EXPECT_EQ(raised, before);

    // A stored scheme shows on its own toggle when the screen is shown again.
    for (auto [stored, slot] : {std::pair{2, &OptionsManager::steeringWheel}, {3, &OptionsManager::joystick}}) {
        // Written straight to the store, with the toggle then put off, so only the restore can
        // light it.
        PreferenceStore::SetInt("ControllerType", stored);
        (manager->*slot).Get()->SetIsOnWithoutNotify(false);
        screen->SetActive(false);
        StepFrames(1);
        Show();
        EXPECT_TRUE(On(slot)) << stored;
    }

    // Without a toggle for the wheel, picking or restoring it leaves the other three as they are.
    manager->steeringWheel = engine::Handle<Toggle>();
    // The name still selects scheme 2 although the manager's own handle is empty, so the choice is
    // stored. Joystick stays lit from the last round of the loop above.
    Toggle& wheel = screen->CreateChild("SteeringWheel").AddComponent<Toggle>();
    manager->SetControllerType(wheel);
    EXPECT_EQ(PreferenceStore::GetInt("ControllerType", -1), 2);
    EXPECT_TRUE(On(&OptionsManager::joystick));
    screen->SetActive(false);
    StepFrames(1);
    Show();
    EXPECT_TRUE(On(&OptionsManager::joystick));

    // With the keyboard the scheme toggles are not touched.
    vehicle::InputSettings::Current().controllerType = vehicle::ControllerType::Keyboard;
    manager->joystick.Get()->SetIsOnWithoutNotify(false);
    screen->SetActive(false);
    StepFrames(1);
    Show();
    EXPECT_FALSE(On(&OptionsManager::joystick));
}

TEST_F(OptionsManagerTest, ATypedRoomServerIsStoredAndUsedAndANonsenseOneIsRefused) {
    auto& field = screen->CreateChild("Room Server").AddComponent<engine::InputField>();
    // Assigned before Show(), which fills the field with the server in use.
    manager->roomServer = &field;
    Show();
    EXPECT_EQ(field.Text(), game::RoomService::Settings().Text()) << "shows the server in use";

    // The rows run in order and lean on each other: the two refused ones expect the server set by
    // the third. A missing part is filled from the defaults, not from the previous row: ":7002"
    // gets the loopback host rather than the first row's, and the bare host gets port 7790 rather
    // than 7002.
    struct Case {
        const char* typed;
        const char* shown;  // afterwards; what is stored when the text names a server
        bool stored;
    } cases[] = {
        {"rooms.example.net:7001", "rooms.example.net:7001", true},
        {":7002", "127.0.0.1:7002", true},
        {"10.0.0.9", "10.0.0.9:7790", true},
        {"10.0.0.9:99999", "10.0.0.9:7790", false},  // no such port: the server in use stays
        {"10.0.0.9:seven", "10.0.0.9:7790", false},
    };
    for (const Case& c : cases) {
        const int before = raised;
        field.SetText(c.typed);
        manager->SetRoomServer(field);
        EXPECT_EQ(field.Text(), c.shown) << c.typed;
        EXPECT_EQ(game::RoomService::Settings().Text(), c.shown) << c.typed;
        // The stored setting is checked apart from the one in use, so a refused text must leave
        // both as they were.
        EXPECT_EQ(multiplayer::ConnectionSettings::FromPreferences().Text(), c.shown) << c.typed;
        EXPECT_EQ(raised, before + (c.stored ? 1 : 0)) << c.typed;
    }
}

TEST_F(OptionsManagerTest, PickingAQualityLevelSetsTheEngineOnlyAndSwitchesTheOtherTwoOff) {
    Show();
    struct Case {
        engine::Handle<Toggle> OptionsManager::*pressed;
        int level;
    } cases[] = {{&OptionsManager::low, 0}, {&OptionsManager::high, 2}, {&OptionsManager::med, 1}};
    // From the starting level 1 the rows go to 0, 2 and back to 1, so each is a real change and
    // the level ends where it began.
    for (const Case& c : cases) {
        for (auto slot : {&OptionsManager::low, &OptionsManager::med, &OptionsManager::high})
            (manager->*slot).Get()->SetIsOnWithoutNotify(true);
        Toggle& pressed = *(manager->*c.pressed).Get();
        // The pressed toggle has to be off for the press to choose its level; one that is on takes
        // the other path, shown at the end of this test.
        pressed.SetIsOnWithoutNotify(false);
        manager->SetQuality(pressed);
        EXPECT_EQ(engine::GraphicsQuality::Level(), c.level);
        EXPECT_EQ(On(&OptionsManager::low) + On(&OptionsManager::med) + On(&OptionsManager::high), 0)
            << "the other two off; the pressed one is left to its click";
    }
    EXPECT_EQ(raised, 3);
    EXPECT_FALSE(PreferenceStore::HasKey("Quality")) << "the level is not stored";

    Toggle& high = *manager->high.Get();
    high.SetIsOnWithoutNotify(true);
    // High would mean level 2, so a level still at 1 shows that this press chose nothing.
    manager->SetQuality(high);
    EXPECT_FALSE(high.IsOn());
    EXPECT_EQ(engine::GraphicsQuality::Level(), 1) << "an already chosen level only switches its toggle off";
    EXPECT_EQ(raised, 3);
}

TEST_F(OptionsManagerTest, ImageEffectsOptionsAppliesShadowsFlaresEffectsAndDrawDistanceOnEachChange) {
    auto& look = Create("Look").AddComponent<engine::RenderSettings>();
    look.environment.fogDensity = 0.001f;
    engine::SceneObject& eye = Create("Main Camera");
    auto& camera = eye.AddComponent<engine::Camera>();
    eye.AddComponent<game::ImageEffectsOptions>();
    // Shadows are forced on first, so finding them off below shows that the save was applied.
    engine::GraphicsQuality::SetShadowsEnabled(true);
    Show();
    // A fresh save: no shadows, flares and the default passes on, reflections off, 300 m.
    EXPECT_FALSE(engine::GraphicsQuality::ShadowsEnabled());
    // Showing the screen raises no event, so the camera got these values from the effects
    // component reading the save without one.
    EXPECT_TRUE(camera.drawLensFlares);
    EXPECT_EQ(camera.farClip, 300.0f);
    EXPECT_TRUE(camera.effects.bloom && camera.effects.motionBlur && camera.effects.ambientOcclusion &&
                camera.effects.antiAliasing);
    EXPECT_FALSE(camera.effects.screenSpaceReflections || camera.effects.highQualityReflections);

    Toggle& shadows = *manager->shadows.Get();
    shadows.SetIsOnWithoutNotify(true);
    manager->SetShadows(shadows);
    EXPECT_TRUE(engine::GraphicsQuality::ShadowsEnabled()) << "at once, through the event";
    Toggle& bloom = *manager->bloom.Get();
    bloom.SetIsOnWithoutNotify(false);
    manager->SetBloom(bloom);
    EXPECT_FALSE(camera.effects.bloom);
    manager->drawDistance.Get()->SetValueWithoutNotify(620.4f);
    manager->SetDrawDistance(*manager->drawDistance.Get());
    EXPECT_EQ(camera.farClip, 620.0f);
    // The fog is worked out from the stored whole metres, 620, not from the slider's 620.4.
    EXPECT_FLOAT_EQ(look.environment.fogDensity, engine::Environment::FogDensityFor(620.0f)) << "the fog follows";

    eye.SetActive(false);  // a disabled applier hears nothing
    StepFrames(1);
    Toggle& flares = *manager->lensflare.Get();
    flares.SetIsOnWithoutNotify(false);
    manager->SetLensFlare(flares);
    // The setter has stored flares as off and announced it, yet the camera keeps its old value
    // because its object is inactive.
    EXPECT_TRUE(camera.drawLensFlares);
}

// The ads switch stores its opposite as "AdsOff", which the ad managers read, and shows what is stored.
TEST_F(OptionsManagerTest, TheAdsSwitchTurnsBannersAndInterstitialsOffAndComesBackAsStored) {
    // SetUp makes no ads toggle, so the other tests run with this handle empty.
    Toggle& ads = AddToggle("Ads");
    manager->showAds = &ads;
    Show();
    EXPECT_TRUE(ads.IsOn()) << "a fresh save shows ads";
    ads.SetIsOnWithoutNotify(false);
    manager->SetShowAds(ads);
    // The value is inverted on the way in: switch off means ads turned off is true. The restore
    // below inverts it back, so the switch shows off again.
    EXPECT_TRUE(game::AdManager::AdsTurnedOff());
    EXPECT_EQ(raised, 1);

    screen->SetActive(false);
    StepFrames(1);
    // Put on while hidden, so only the restore can switch it off.
    ads.SetIsOnWithoutNotify(true);
    Show();
    EXPECT_FALSE(ads.IsOn()) << "the save wins";
}

}  // namespace
