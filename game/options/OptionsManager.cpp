/*
 * Moves settings between the options screen's widgets, the stored keys and the live engine and
 * vehicle-kit state. OnCreate hands the stored controls to InputSettings; OnEnable then fills the
 * widgets from the keys, GraphicsQuality and RoomService, setting toggles and sliders without
 * notification. The handlers run the other way: they read the widget, write the key or the live
 * setting, and raise OnOptionsChanged last, so that listeners find the new value in place. The
 * constant tables tie toggle object names to numbers and effect toggles to their keys.
 */
#include "game/options/OptionsManager.h"


#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Instance.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/GraphicsQuality.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "game/menu/MainMenuManager.h"
#include "game/online/OnlineConnector.h"
#include "game/online/RoomService.h"
#include "game/profile/StoredKeys.h"
#include "game/services/GMA_Manager.h"
#include "game/services/UA_Manager.h"
#include "kits/vehicle/InputSettings.h"

namespace game {
namespace {

constexpr std::string_view kTag = "options";

engine::InstanceCache<OptionsManager> instance;

struct Scheme {
    std::string_view name;  // the toggle's object name
    std::int32_t value;     // keys::ControllerType, equal to the vehicle kit's mobile controller
};
// The names must match the toggles' object names in the scene exactly: renaming an object there
// makes its choice fall through the search in SetControllerType.
constexpr Scheme kSchemes[] = {{"Touchscreen", 0}, {"Accelerometer", 1}, {"SteeringWheel", 2}, {"Joystick", 3}};

struct Level {
    std::string_view name;
    int level;
};
constexpr Level kLevels[] = {{"Low", 0}, {"Medium", 1}, {"High", 2}};

/// An effect switch and its stored key.
struct Switch {
    engine::Handle<engine::Toggle> OptionsManager::*toggle;
    keys::StoredKey<bool> key;
};
// Pairs of member pointer and key let OnEnable restore the effect toggles in one loop. A new
// effect needs a row here as well as its setter with the same key, or its state is stored but not
// shown again.
constexpr Switch kSwitches[] = {
    {&OptionsManager::lensflare, keys::LensFlare},       {&OptionsManager::bloom, keys::Bloom},
    {&OptionsManager::motionBlur, keys::MotionBlur},     {&OptionsManager::ambientOcclusion, keys::AO},
    {&OptionsManager::antiAliasing, keys::AntiAliasing}, {&OptionsManager::shadows, keys::Shadows},
    {&OptionsManager::RTReflections, keys::RTReflections}, {&OptionsManager::SSR, keys::SSR},
};

// An empty or dead handle is skipped, which is what lets the screen leave toggles out. Setting
// without notification keeps a restored state from being taken for a change by the player.
void SetIf(const engine::Handle<engine::Toggle>& toggle, bool on) {
    if (engine::Toggle* live = toggle.Get()) live->SetIsOnWithoutNotify(on);
}

}  // namespace

OptionsManager* OptionsManager::Instance() { return instance.Get(); }

void OptionsManager::OnCreate() {
    // The first screen to be created keeps the slot; a later one does not displace it while the
    // cache still finds the first.
    if (instance.Get() == nullptr) instance.Set(this);
    ApplyStoredControls();  // before OnEnable marks the scheme
}

// Takes effect in the kit at once and leaves mobileController alone, so the chosen scheme survives
// switching the controls off and on. OnOptionsChanged is not raised.
void OptionsManager::ShowOnScreenControls(bool shown) {
    vehicle::InputSettings::Current().controllerType =
        shown ? vehicle::ControllerType::Mobile : vehicle::ControllerType::Keyboard;
    keys::Set(keys::OnScreenControls, shown);
}

void OptionsManager::ApplyStoredControls() {
    vehicle::InputSettings& input = vehicle::InputSettings::Current();
    // The save may hold any integer, so it is checked before the cast: a stored 7 leaves the kit's
    // current scheme as it was.
    if (const std::int32_t scheme = keys::Get(keys::ControllerType); scheme >= 0 && scheme <= 3)
        input.mobileController = static_cast<vehicle::MobileController>(scheme);
    if (keys::Get(keys::OnScreenControls)) input.controllerType = vehicle::ControllerType::Mobile;
}

void OptionsManager::OnEnable() {
    // Under keyboard control the scheme toggles keep the state they already have.
    if (vehicle::InputSettings::Current().controllerType == vehicle::ControllerType::Mobile) {
        const std::int32_t scheme = keys::Get(keys::ControllerType);
        if (scheme >= 0 && scheme <= 3) ShowScheme(scheme);
    }
    // The level comes from the renderer and not from a key, because SetQuality does not store it.
    // A level outside 0..2 leaves the three toggles untouched.
    const int level = engine::GraphicsQuality::Level();
    if (level >= 0 && level <= 2) {
        SetIf(low, level == 0);
        SetIf(med, level == 1);
        SetIf(high, level == 2);
    }
    for (const Switch& entry : kSwitches) SetIf(this->*entry.toggle, keys::Get(entry.key));
    // The key holds the opposite of the toggle: a stored true shows it off.
    SetIf(showAds, !keys::Get(keys::AdsOff));
    if (engine::Slider* slider = drawDistance.Get())
        slider->SetValueWithoutNotify(static_cast<float>(keys::Get(keys::DrawDistance)));
    if (engine::Slider* slider = masterVolume.Get()) slider->SetValueWithoutNotify(keys::Get(keys::MasterVolume));
    if (engine::Slider* slider = musicVolume.Get()) slider->SetValueWithoutNotify(keys::Get(keys::MusicVolume));
    if (engine::InputField* field = roomServer.Get()) field->SetText(RoomService::Settings().Text());
}

void OptionsManager::SetControllerType(engine::Toggle& toggle) {
    // SetIsOn notifies, unlike SetIf. Called from a value-changed notification, this would come
    // back with the toggle off and go on to choose the scheme.
    if (toggle.IsOn()) {
        toggle.SetIsOn(false);
        return;
    }
    const std::string_view name = toggle.Object().Name();
    for (const Scheme& scheme : kSchemes) {
        // A name outside the table stores nothing, but the event after the loop is still raised.
        if (scheme.name != name) continue;
        // The key serves the next start and the kit's field the present one. "Joystick" stores 3,
        // sets mobileController from 3, and ShowScheme(3) leaves only that toggle on.
        keys::Set(keys::ControllerType, scheme.value);
        vehicle::InputSettings::Current().mobileController = static_cast<vehicle::MobileController>(scheme.value);
        ShowScheme(scheme.value);
        break;
    }
    OnOptionsChanged.Raise();
}

void OptionsManager::ShowScheme(std::int32_t scheme) {
    // Without a toggle of its own the steering wheel (2) leaves the other three as they are.
    if (scheme == 2 && !steeringWheel.Alive()) return;
    SetIf(touch, scheme == 0);
    SetIf(tilt, scheme == 1);
    SetIf(steeringWheel, scheme == 2);
    SetIf(joystick, scheme == 3);
}

void OptionsManager::SetQuality(engine::Toggle& toggle) {
    if (toggle.IsOn()) {
        toggle.SetIsOn(false);
        return;
    }
    const std::string_view name = toggle.Object().Name();
    for (const Level& entry : kLevels) {
        if (entry.name != name) continue;
        engine::GraphicsQuality::SetLevel(entry.level);
        // The pressed toggle is left to the click that pressed it; the other two go off.
        if (entry.level != 0) SetIf(low, false);
        if (entry.level != 1) SetIf(med, false);
        if (entry.level != 2) SetIf(high, false);
        break;
    }
    OnOptionsChanged.Raise();
}

// The key is written before the event, since listeners apply what is stored.
void OptionsManager::StoreSwitch(const keys::StoredKey<bool>& key, const engine::Toggle& toggle) {
    keys::Set(key, toggle.IsOn());
    OnOptionsChanged.Raise();
}

void OptionsManager::SetShowAds(engine::Toggle& toggle) {
    keys::Set(keys::AdsOff, !toggle.IsOn());
    // Switching ads back on only clears the key; no banner is requested here. Either manager may
    // be absent.
    if (!toggle.IsOn()) {  // the banner on show goes at once
        if (GMA_Manager* gma = GMA_Manager::Instance()) gma->HideBanner();
        if (UA_Manager* ua = UA_Manager::Instance()) ua->HideBanner();
    }
    OnOptionsChanged.Raise();
}

void OptionsManager::SetRoomServer(engine::InputField& field) {
    const std::optional<multiplayer::ConnectionSettings> typed = multiplayer::ConnectionSettings::Parse(field.Text());
    if (!typed) {
        engine::Log::Warning(kTag, "\"" + field.Text() + "\" names no room server; expected host, host:port or :port");
        field.SetText(RoomService::Settings().Text());
        return;
    }
    // A failed save is logged but does not stop the change: the typed server is still used for
    // this run.
    if (!typed->Store()) engine::Log::Error(kTag, "The room server could not be saved: " + engine::PreferenceStore::LastError());
    RoomService::OverrideSettings(*typed);
    // Shows the parsed settings in their own text form in place of the raw typing.
    field.SetText(typed->Text());
    // Comes after OverrideSettings, so that the new settings are already in force when the
    // connector is told to follow them.
    if (OnlineConnector* connector = OnlineConnector::Instance()) connector->FollowSettings();
    OnOptionsChanged.Raise();
}

void OptionsManager::SetLensFlare(engine::Toggle& toggle) { StoreSwitch(keys::LensFlare, toggle); }
void OptionsManager::SetBloom(engine::Toggle& toggle) { StoreSwitch(keys::Bloom, toggle); }
void OptionsManager::SetMotionBlur(engine::Toggle& toggle) { StoreSwitch(keys::MotionBlur, toggle); }
void OptionsManager::SetAO(engine::Toggle& toggle) { StoreSwitch(keys::AO, toggle); }
void OptionsManager::SetAntiAliasing(engine::Toggle& toggle) { StoreSwitch(keys::AntiAliasing, toggle); }
void OptionsManager::SetShadows(engine::Toggle& toggle) { StoreSwitch(keys::Shadows, toggle); }
void OptionsManager::SetRTReflections(engine::Toggle& toggle) { StoreSwitch(keys::RTReflections, toggle); }
void OptionsManager::SetSSR(engine::Toggle& toggle) { StoreSwitch(keys::SSR, toggle); }

void OptionsManager::SetDrawDistance(engine::Slider& slider) {
    // Fractions are dropped, not rounded: 349.9 is stored as 349, and OnEnable puts the slider at
    // 349.
    keys::Set(keys::DrawDistance, static_cast<std::int32_t>(std::trunc(slider.Value())));
    OnOptionsChanged.Raise();
}

void OptionsManager::SetMasterVolume(engine::Slider& slider) {
    // Stored as the slider gives it, without clamping; the range is the slider's to keep.
    keys::Set(keys::MasterVolume, slider.Value());
    OnOptionsChanged.Raise();
}

void OptionsManager::SetMusicVolume(engine::Slider& slider) {
    keys::Set(keys::MusicVolume, slider.Value());
    OnOptionsChanged.Raise();
}

void OptionsManager::OnUpdate() { OnOptionsChanged.Raise(); }

void OptionsManager::QuitGame() {
    // The menu's own QUIT, which asks first; the app's frame loop ends on the request, windowed or headless.
    if (MainMenuManager* garage = MainMenuManager::Instance()) return garage->Quit();
    // Without a menu there is nothing to ask the player, so the request goes out directly.
    engine::Log::Info(kTag, "Quitting the game");
    MainMenuManager::RequestQuit();
}

}  // namespace game
