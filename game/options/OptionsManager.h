#pragma once
// The options screen's component: each time the screen is shown it restores every control from the save; each
// change is stored at once, the control scheme and the quality level are applied at once, and every change is
// announced through OnOptionsChanged for the components that apply the rest (ImageEffectsOptions, MusicPlayer).
//
// The screen calls SetControllerType and SetQuality from the toggles' clicks, never from their value-changed
// notifications: both switch toggles themselves and would call themselves again.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/RuntimeLocal.h"
#include "game/profile/StoredKeys.h"

namespace engine {
class InputField;
class Slider;
class Toggle;
}  // namespace engine

namespace game {

class OptionsManager : public engine::Component {
public:
    /// The options screen of the loaded scene, or nullptr when it has none.
    static OptionsManager* Instance();

    // Control scheme on a phone: touch-screen buttons, accelerometer tilt, on-screen joystick.
    engine::Handle<engine::Toggle> touch, tilt, joystick;
    /// The on-screen steering wheel's choice; may be left empty, and then picking or restoring the wheel leaves
    /// the other three as they are.
    engine::Handle<engine::Toggle> steeringWheel;
    // Render quality level 0, 1, 2.
    engine::Handle<engine::Toggle> low, med, high;
    // Effect switches; any of them may be left empty.
    engine::Handle<engine::Toggle> bloom, lensflare, motionBlur, ambientOcclusion, antiAliasing, shadows,
        RTReflections, SSR;
    engine::Handle<engine::Slider> drawDistance;  ///< (m) the camera's far clip; may be left empty
    engine::Handle<engine::Slider> masterVolume;  ///< 0..1, every sound
    engine::Handle<engine::Slider> musicVolume;   ///< 0..1, the music on top of the master volume
    engine::Handle<engine::Toggle> showAds;       ///< banners and interstitials; off stores "AdsOff"; may be empty
    engine::Handle<engine::InputField> roomServer;  ///< the room server as "host:port"; may be left empty

    /// Raised after each stored change, and by OnUpdate.
    static inline engine::RuntimeEvent<OptionsManager> OnOptionsChanged;

    /// By the toggle's object name: "Touchscreen" 0, "Accelerometer" 1, "SteeringWheel" 2, "Joystick" 3 is
    /// stored under "ControllerType" and given to the vehicle kit, and the scheme toggles show it. A toggle that is already on is switched
    /// off instead, and nothing is stored or raised.
    void SetControllerType(engine::Toggle& toggle);
    /// Shows the chosen scheme's on-screen controls in races, or takes them away, and stores the choice
    /// ("OnScreenControls"), so that the next start shows them again.
    static void ShowOnScreenControls(bool shown);
    /// What the save says of the controls, given to the vehicle kit: the stored scheme, and its on-screen
    /// controls when they were chosen (a touch screen that already shows them keeps them).
    static void ApplyStoredControls();
    /// By the toggle's object name: "Low" 0, "Medium" 1, "High" 2 becomes the render quality level (not
    /// stored). A toggle that is already on is switched off instead, and nothing is set or raised.
    void SetQuality(engine::Toggle& toggle);

    /// Each stores the toggle's state under its key ("LensFlare", "Bloom", "MotionBlur", "AO", "AntiAliasing",
    /// "Shadows", "RTReflections", "SSR") and raises OnOptionsChanged.
    void SetLensFlare(engine::Toggle& toggle);
    void SetBloom(engine::Toggle& toggle);
    void SetMotionBlur(engine::Toggle& toggle);
    void SetAO(engine::Toggle& toggle);
    void SetAntiAliasing(engine::Toggle& toggle);
    void SetShadows(engine::Toggle& toggle);
    void SetRTReflections(engine::Toggle& toggle);
    void SetSSR(engine::Toggle& toggle);
    /// Stores "AdsOff" as the toggle's opposite (rewarded ads stay, the player asks for those) and raises
    /// OnOptionsChanged.
    void SetShowAds(engine::Toggle& toggle);
    /// A typed room server ("host", "host:port" or ":port") is stored under "OnlineServerAddress" and
    /// "OnlineServerPort", used from now on (over the command line's), and OnOptionsChanged is raised; a text
    /// that names no server is logged and stores nothing, and the field shows the server in use again.
    void SetRoomServer(engine::InputField& field);
    /// Stores the value truncated to whole metres under "DrawDistance".
    void SetDrawDistance(engine::Slider& slider);
    void SetMasterVolume(engine::Slider& slider);
    void SetMusicVolume(engine::Slider& slider);

    /// Raises OnOptionsChanged without storing anything: the listeners apply the stored settings again.
    void OnUpdate();
    /// Ends the game at the end of this frame.
    void QuitGame();

protected:
    void OnCreate() override;
    /// Restores every control from the save.
    void OnEnable() override;

private:
    void StoreSwitch(const keys::StoredKey<bool>& key, const engine::Toggle& toggle);
    /// The scheme toggles as `scheme` ("ControllerType") has them: its own on, the others off.
    void ShowScheme(std::int32_t scheme);
};

}  // namespace game
