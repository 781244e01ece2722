#pragma once
// The main menu and garage: builds a showroom of every catalogue car, shows one at a time with its stat bars,
// steps through them, buys and selects cars, chooses the mode and the track and opens the track. It switches
// the ten menu panels and keeps the coin display current. Every choice goes to the save for the race.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Instance.h"
#include "engine/core/RuntimeLocal.h"

namespace engine {
class Button;
class SceneObject;
class Slider;
class TextLabel;
class Toggle;
}  // namespace engine
namespace vehicle {
class VehicleController;
}

namespace game {

class ConfirmPrompt;
struct SelectablePlayerCars;
class StatGauge;

enum class GameMode : std::int32_t { Single = 0, Multi = 1 };

class MainMenuManager : public engine::Component {
public:
    /// The garage of the loaded scene, or nullptr.
    static MainMenuManager* Instance() { return instance.Get(); }

    std::vector<engine::Handle<engine::SceneObject>> instantiatedPlayerCars;  ///< one per catalogue car, in order
    std::int32_t selectedPlayerCarIndex = 0;  ///< catalogue index of the car on show
    engine::Handle<engine::SceneObject> currentCar;
    std::int32_t playerCoins = 0;             ///< the balance as the coin display shows it
    GameMode gameMode = GameMode::Single;
    engine::Handle<engine::SceneObject> spawnPoint;  ///< where the showroom cars stand

    engine::Handle<engine::SceneObject> topAndButtomButtons, entranceMenu, carSelectMenu, sceneSelectMenu,
        modeSelectMenu, creditsMenu, optionsMenu, shopMenu, loadingMenu, onlineMenu;
    engine::Handle<engine::Button> multiplayerButton;  ///< interactive only while the room service is connected
    engine::Handle<engine::TextLabel> currencyText;
    engine::Handle<engine::SceneObject> buyCarButton, selectCarButton;  ///< the buy button has a label among its children
    engine::Handle<engine::SceneObject> modCarPanel;                    ///< the paint and wheel shop
    engine::Handle<StatGauge> speed, handling, brake;                   ///< stat bars of the car on show
    engine::Handle<engine::Slider> loadingBar;                          ///< progress of the showroom build
    engine::Handle<engine::TextLabel> carNameText;                      ///< the name of the car on show
    engine::Handle<ConfirmPrompt> confirm;  ///< asks before a car is bought and before the game ends; may be empty

    /// Makes a showroom car visible (body, wheels, lights, paint); set by the scene, may be empty.
    std::function<void(vehicle::VehicleController&)> dressCar;
    /// Whether the room service is connected now; empty means never (no online play in this build).
    std::function<bool()> onlineConnected;
    /// Loads a track through the room service, so a room's master takes the room along; empty: the runtime loads it.
    std::function<void(std::int32_t buildIndex)> loadLevel;

    /// Times the menu has started in this run of the application (per runtime); 0 at launch.
    static std::int32_t PlayCount() { return *playCount; }

    void SpawnPlayer();
    /// Buys the car on show, once the player has said yes to its price (at once without a prompt).
    void BuyCar();
    void SelectPrevious();
    void SelectNext();
    void SelectCar();
    void SelectMode(std::int32_t index);
    /// Closes all ten panels, then opens `panel` when one is given.
    void OpenMenu(engine::SceneObject* panel);
    void SelectScene(std::int32_t buildIndex);
    /// Stores the track and opens it; an index that is no track opens the first track (logged).
    void OpenScene(std::int32_t buildIndex);
    /// Opens the stored track ("SelectedLevelIndex"); when it is no track, the first track (logged).
    void OpenScene();
    void SkipIntro(const engine::Toggle& toggle);
    void ShowRewardedInterstitial();
    /// Ends the application, once the player has said yes (at once without a prompt).
    void Quit();
    /// Asks the app to end (OnQuitRequested): the menu's QUIT, and the options' QUIT GAME.
    static void RequestQuit();
    void OnPlayerCoinsChanged(std::int32_t changeAmount);
    void Save() {}
    void SaveOstrelPlayerData() {}

    /// Raised by RequestQuit; the app's frame loop ends when it is set. Headless tests read it instead of exiting.
    static inline engine::RuntimeEvent<MainMenuManager> OnQuitRequested;

    /// The build index of the first registered track (2 and up), or -1 when there is none.
    static std::int32_t FirstTrack();
    /// A registered track: build index 2 and up.
    static bool IsTrack(std::int32_t buildIndex);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDisable() override;

private:
    /// The catalogue's entry for the car on show; null when the index is past the catalogue or the entry unnamed.
    const SelectablePlayerCars* CarOnShow() const;
    void PayForCar();
    void BuildShowroom();
    void ShowStats(const vehicle::VehicleController& car);
    void LoadTrack(std::int32_t buildIndex);
    std::vector<engine::SceneObject*> Panels() const;

    engine::Connection coinsChanged;
    static inline engine::InstanceCache<MainMenuManager> instance;
    static inline engine::RuntimeLocal<std::int32_t> playCount;
};

}  // namespace game
