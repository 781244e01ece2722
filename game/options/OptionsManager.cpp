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
#include "game/profile/PreferenceStoreX.h"
#include "game/services/AdManager.h"
#include "game/services/GMA_Manager.h"
#include "game/services/UA_Manager.h"
#include "kits/vehicle/InputSettings.h"

namespace game {
namespace {

constexpr std::string_view kTag = "options";

engine::InstanceCache<OptionsManager> instance;

struct Scheme {
    std::string_view name;  // the toggle's object name
    std::int32_t value;     // "ControllerType", equal to the vehicle kit's mobile controller
};
constexpr Scheme kSchemes[] = {{"Touchscreen", 0}, {"Accelerometer", 1}, {"SteeringWheel", 2}, {"Joystick", 3}};

struct Level {
    std::string_view name;
    int level;
};
constexpr Level kLevels[] = {{"Low", 0}, {"Medium", 1}, {"High", 2}};

/// An effect switch, its key and its default on a fresh save.
struct Switch {
    engine::Handle<engine::Toggle> OptionsManager::*toggle;
    const char* key;
    bool byDefault;
};
constexpr Switch kSwitches[] = {
    {&OptionsManager::lensflare, "LensFlare", true},       {&OptionsManager::bloom, "Bloom", true},
    {&OptionsManager::motionBlur, "MotionBlur", true},     {&OptionsManager::ambientOcclusion, "AO", true},
    {&OptionsManager::antiAliasing, "AntiAliasing", true}, {&OptionsManager::shadows, "Shadows", false},
    {&OptionsManager::RTReflections, "RTReflections", false}, {&OptionsManager::SSR, "SSR", false},
};

constexpr std::int32_t kDefaultDrawDistance = 300;  // (m)

void SetIf(const engine::Handle<engine::Toggle>& toggle, bool on) {
    if (engine::Toggle* live = toggle.Get()) live->SetIsOnWithoutNotify(on);
}

}  // namespace

OptionsManager* OptionsManager::Instance() { return instance.Get(); }

void OptionsManager::OnCreate() {
    if (instance.Get() == nullptr) instance.Set(this);
}

void OptionsManager::OnEnable() {
    if (vehicle::InputSettings::Current().controllerType == vehicle::ControllerType::Mobile) {
        const std::int32_t scheme = engine::PreferenceStore::GetInt("ControllerType", 0);
        if (scheme >= 0 && scheme <= 3) ShowScheme(scheme);
    }
    const int level = engine::GraphicsQuality::Level();
    if (level >= 0 && level <= 2) {
        SetIf(low, level == 0);
        SetIf(med, level == 1);
        SetIf(high, level == 2);
    }
    for (const Switch& entry : kSwitches) SetIf(this->*entry.toggle, PreferenceStoreX::GetBool(entry.key, entry.byDefault));
    SetIf(showAds, !PreferenceStoreX::GetBool(AdManager::kAdsOffKey, false));
    if (engine::Slider* slider = drawDistance.Get())
        slider->SetValueWithoutNotify(static_cast<float>(engine::PreferenceStore::GetInt("DrawDistance", kDefaultDrawDistance)));
    if (engine::Slider* slider = masterVolume.Get())
        slider->SetValueWithoutNotify(engine::PreferenceStore::GetFloat("MasterVolume", 1.0f));
    if (engine::Slider* slider = musicVolume.Get())
        slider->SetValueWithoutNotify(engine::PreferenceStore::GetFloat("MusicVolume", 1.0f));
    if (engine::InputField* field = roomServer.Get()) field->SetText(RoomService::Settings().Text());
}

void OptionsManager::SetControllerType(engine::Toggle& toggle) {
    if (toggle.IsOn()) {
        toggle.SetIsOn(false);
        return;
    }
    const std::string_view name = toggle.Object().Name();
    for (const Scheme& scheme : kSchemes) {
        if (scheme.name != name) continue;
        engine::PreferenceStore::SetInt("ControllerType", scheme.value);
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

void OptionsManager::StoreSwitch(const char* key, const engine::Toggle& toggle) {
    PreferenceStoreX::SetBool(key, toggle.IsOn());
    OnOptionsChanged.Raise();
}

void OptionsManager::SetShowAds(engine::Toggle& toggle) {
    PreferenceStoreX::SetBool(AdManager::kAdsOffKey, !toggle.IsOn());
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
    if (!typed->Store()) engine::Log::Error(kTag, "The room server could not be saved: " + engine::PreferenceStore::LastError());
    RoomService::OverrideSettings(*typed);
    field.SetText(typed->Text());
    if (OnlineConnector* connector = OnlineConnector::Instance()) connector->FollowSettings();
    OnOptionsChanged.Raise();
}

void OptionsManager::SetLensFlare(engine::Toggle& toggle) { StoreSwitch("LensFlare", toggle); }
void OptionsManager::SetBloom(engine::Toggle& toggle) { StoreSwitch("Bloom", toggle); }
void OptionsManager::SetMotionBlur(engine::Toggle& toggle) { StoreSwitch("MotionBlur", toggle); }
void OptionsManager::SetAO(engine::Toggle& toggle) { StoreSwitch("AO", toggle); }
void OptionsManager::SetAntiAliasing(engine::Toggle& toggle) { StoreSwitch("AntiAliasing", toggle); }
void OptionsManager::SetShadows(engine::Toggle& toggle) { StoreSwitch("Shadows", toggle); }
void OptionsManager::SetRTReflections(engine::Toggle& toggle) { StoreSwitch("RTReflections", toggle); }
void OptionsManager::SetSSR(engine::Toggle& toggle) { StoreSwitch("SSR", toggle); }

void OptionsManager::SetDrawDistance(engine::Slider& slider) {
    engine::PreferenceStore::SetInt("DrawDistance", static_cast<std::int32_t>(std::trunc(slider.Value())));
    OnOptionsChanged.Raise();
}

void OptionsManager::SetMasterVolume(engine::Slider& slider) {
    engine::PreferenceStore::SetFloat("MasterVolume", slider.Value());
    OnOptionsChanged.Raise();
}

void OptionsManager::SetMusicVolume(engine::Slider& slider) {
    engine::PreferenceStore::SetFloat("MusicVolume", slider.Value());
    OnOptionsChanged.Raise();
}

void OptionsManager::OnUpdate() { OnOptionsChanged.Raise(); }

void OptionsManager::QuitGame() {
    engine::Log::Info(kTag, "Quitting the game");
    // The same request as the menu's own QUIT, which the app's frame loop ends on, windowed or headless.
    MainMenuManager::RequestQuit();
}

}  // namespace game
