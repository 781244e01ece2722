/*
 * Runs the garage around one number, selectedPlayerCarIndex, which indexes both the catalogue and
 * the showroom list. The first frame builds the hidden showroom cars, checks the saved index
 * against that list and calls SpawnPlayer, which shows the car, its buttons and its stat bars.
 * Stepping and buying change the state and call SpawnPlayer again, so the screen is refreshed in
 * one place. Choices of car, mode and track go to stored keys, and LoadTrack checks a track's
 * index before opening it. The coin count follows an event that is connected only while the
 * component is enabled.
 */
#include "game/menu/MainMenuManager.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneLoading.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "game/catalog/Achievements.h"
#include "game/hud/ConfirmPrompt.h"
#include "game/hud/StatGauge.h"
#include "game/profile/CarOwnership.h"
#include "game/shared/InfoDisplayer.h"
#include "game/seams/MenuAds.h"
#include "game/menu/ModHandler.h"
#include "game/catalog/PlayerCars.h"
#include "game/profile/KestrowAPI.h"
#include "game/profile/StoredKeys.h"
#include "game/seams/OnlineRaceService.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"

namespace game {
namespace {

constexpr std::string_view kTag = "menu";
constexpr std::int32_t kFirstTrackIndex = 2;
static_assert(keys::SelectedLevelIndex.fallback == kFirstTrackIndex, "a save that chose no track opens the first");
constexpr std::int32_t kLastBuildIndex = 99;
constexpr std::size_t kEveryCarAchievement = 4;
constexpr std::size_t kFortuneAchievement = 3;
constexpr std::int32_t kFortunePoints = 500000;  // in one race
// Full bars at these values: (km/h) top speed and (N m) brake torque; handling is twice the traction assistance.
constexpr float kFullSpeed = 335.0f;
constexpr float kFullBrake = 2500.0f;

void SetShown(const engine::Handle<engine::SceneObject>& object, bool shown) {
    if (engine::SceneObject* target = object.Get()) target->SetActive(shown);
}

// The fraction is clamped, so the result stays between the two ends: from -0.5 to 1, a fraction of
// 1.4 gives 1.
float Lerp01(float from, float to, float fraction) { return from + (to - from) * std::clamp(fraction, 0.0f, 1.0f); }

// Inactive children are searched too, because SpawnPlayer writes the buy label while its button
// may still be hidden.
engine::TextLabel* LabelOf(const engine::Handle<engine::SceneObject>& object) {
    engine::SceneObject* target = object.Get();
    return target ? target->FindComponentInChildren<engine::TextLabel>(engine::Inactive::Include) : nullptr;
}

}  // namespace

// Scans upwards and skips gaps in the registered indices, so with only 4 and 7 registered it
// returns 4.
std::int32_t MainMenuManager::FirstTrack() {
    for (std::int32_t index = kFirstTrackIndex; index <= kLastBuildIndex; ++index)
        if (engine::SceneRegistry::Has(index)) return index;
    return -1;
}

bool MainMenuManager::IsTrack(std::int32_t buildIndex) {
    return buildIndex >= kFirstTrackIndex && engine::SceneRegistry::Has(buildIndex);
}

void MainMenuManager::OnCreate() { instance.Set(this); }

void MainMenuManager::OnEnable() {
    coinsChanged = KestrowAPI::OnPlayerCoinsChanged.Connect([this](std::int32_t change) { OnPlayerCoinsChanged(change); });
}

// The handler captures `this`, so the connection must not outlive the enabled component.
void MainMenuManager::OnDisable() { coinsChanged.Disconnect(); }

void MainMenuManager::OnFirstFrame() {
    // A race left paused or slowed ends here.
    engine::Time::SetScale(1.0f);
    engine::AudioListener::SetPaused(false);
    playerCoins = KestrowAPI::GetCurrency();
    engine::AudioListener::SetVolume(keys::Get(keys::MasterVolume));
    selectedPlayerCarIndex = keys::Get(keys::SelectedPlayerCarIndex);

    // The showroom comes first: the check of the saved index below measures against the list it
    // fills.
    BuildShowroom();
    if (selectedPlayerCarIndex < 0 || static_cast<std::size_t>(selectedPlayerCarIndex) >= instantiatedPlayerCars.size()) {
        if (!instantiatedPlayerCars.empty())
            engine::Log::Warning(kTag, "SelectedPlayerCarIndex " + std::to_string(selectedPlayerCarIndex) +
                                           " names no car of the catalogue; car 0 is shown");
        selectedPlayerCarIndex = 0;
    }
    SpawnPlayer();

    // On the first start in a run the count is still 0, so the panels stay as the scene set them
    // and no ad is asked for. Later starts, such as a return from a race, open the car selection
    // directly. The count goes up only after this test.
    if (*playCount > 0) {
        OpenMenu(carSelectMenu.Get());
        const MenuAds& ads = MenuAds::Current();
        if (ads.uaInterstitial) ads.uaInterstitial();
        if (ads.gmaBanner) ads.gmaBanner();
    }
    ++*playCount;

    // A race whose last combo was still running at the finish has it in its score but not in its banked points:
    // the score history catches such a race back in the garage.
    const std::vector<std::int32_t> scores = keys::Get(keys::BestScores);
    if (!scores.empty() && *std::max_element(scores.begin(), scores.end()) >= kFortunePoints)
        KestrowAPI::UnlockAchievementAt(kFortuneAchievement);
    KestrowAPI::CheckAllAchievements();
}

// Fills instantiatedPlayerCars with one slot per catalogue entry, all hidden. Without a catalogue
// the list stays empty, and stepping through cars then does nothing.
void MainMenuManager::BuildShowroom() {
    const auto cars = PlayerCars::Instance();
    if (!cars) return;
    const engine::SceneObject* place = spawnPoint.Get();
    const engine::Vec3 position = place ? place->Position() : engine::Vec3(0.0f);
    const engine::Quat rotation = place ? place->Rotation() : engine::IdentityRotation();
    const std::size_t count = cars->playerCars.size();
    for (std::size_t i = 0; i < count; ++i) {
        engine::SceneObject* shown = nullptr;
        if (auto carTemplate = cars->playerCars[i].Template()) {
            vehicle::VehicleController& car = vehicle::VehicleSpawner::Spawn(
                Object().OwnerScene(), carTemplate, position, rotation,
                {.registerAsPlayer = true, .controllable = false, .engineRunning = false});
            // The car is dressed while it is still active; only then is it hidden.
            if (dressCar) dressCar(car);
            shown = &car.Object();
            shown->SetActive(false);
        }
        // A car whose template cannot be loaded keeps its slot, so the indices stay those of the catalogue.
        instantiatedPlayerCars.emplace_back(shown);
        // The share counts the cars before this one: with four cars the bar is given 0, 0.25, 0.5
        // and 0.75.
        if (engine::Slider* bar = loadingBar.Get())
            bar->SetValue(Lerp01(0.0f, 1.0f, static_cast<float>(i) / static_cast<float>(count)));
    }
}

// Brings the whole garage screen in line with selectedPlayerCarIndex: name, buttons, visible car
// and stat bars. It reuses the cars BuildShowroom made and creates none, so it can be called again
// after each change of car or ownership.
void MainMenuManager::SpawnPlayer() {
    const auto cars = PlayerCars::Instance();
    if (!cars || selectedPlayerCarIndex < 0 || static_cast<std::size_t>(selectedPlayerCarIndex) >= cars->playerCars.size())
        return;
    const SelectablePlayerCars& entry = cars->playerCars[static_cast<std::size_t>(selectedPlayerCarIndex)];
    const std::string name = entry.CarName();
    const keys::ComposedKey<bool> owned = keys::Owned(name);
    // A free or unlocked car gets its stored ownership mark the first time it is shown. The stored
    // mark is read first, so showing the car again does not write it again.
    if (!name.empty() && (entry.price <= 0 || entry.unlocked) && !keys::Get(owned)) keys::Set(owned, true);

    if (engine::TextLabel* label = carNameText.Get()) label->text = name;
    engine::TextLabel* buyLabel = LabelOf(buyCarButton);
    // Free and unlocked cars are owned even when the save refused the mark just now.
    if (!name.empty() && CarOwnership::IsOwned(entry)) {
        if (buyLabel) buyLabel->text.clear();
        SetShown(buyCarButton, false);
        SetShown(selectCarButton, true);
        SetShown(modCarPanel, true);
    } else {
        SetShown(selectCarButton, false);
        SetShown(buyCarButton, true);
        SetShown(modCarPanel, false);
        if (buyLabel) buyLabel->text = "BUY FOR\n" + std::to_string(entry.price);
    }

    // All cars stand at the same spawn point, so the others are hidden before the chosen one is
    // shown.
    for (const auto& handle : instantiatedPlayerCars) SetShown(handle, false);
    if (static_cast<std::size_t>(selectedPlayerCarIndex) < instantiatedPlayerCars.size()) {
        currentCar = instantiatedPlayerCars[static_cast<std::size_t>(selectedPlayerCarIndex)];
        SetShown(currentCar, true);
    }
    if (ModHandler* shop = ModHandler::Instance()) shop->ChooseClass(nullptr);

    vehicle::VehicleController* car = currentCar ? currentCar->FindComponent<vehicle::VehicleController>() : nullptr;
    // An empty slot, left by a car whose template did not load, ends here: name and buttons are
    // already set, but the stat bars keep their last values.
    if (!car) return;
    // The kit's stored customisation (tuning) was applied when the car was built; it is applied again here
    // because the options may have changed it since.
    vehicle::VehicleSpawner::RegisterPlayerVehicle(*car, /*controllable=*/false, /*engineRunning=*/false);
    vehicle::VehicleSpawner::ApplyStoredTuning(*car);
    ShowStats(*car);
}

void MainMenuManager::ShowStats(const vehicle::VehicleController& car) {
    // The top speed reads in km/h; handling and brakes, which have no unit a player knows, as the bar's share of 100.
    const auto rated = [](StatGauge* bar, float fraction) {
        fraction = std::clamp(fraction, 0.0f, 1.0f);
        if (bar) bar->Show(fraction, std::to_string(std::lround(fraction * 100.0f)));
    };
    // The bar starts below zero to spread out the usual range: 268 km/h is 0.8 of full speed, so
    // the bar gets -0.5 + 1.5 * 0.8 = 0.7, while the text gives the true 268 km/h.
    if (StatGauge* bar = speed.Get())
        bar->Show(Lerp01(-0.5f, 1.0f, car.maxspeed / kFullSpeed), std::to_string(std::lround(car.maxspeed)) + " km/h");
    // A strength of 0.25 doubles to 0.5 and gives 0.1 + 0.9 * 0.5 = 0.55, shown as 55; from 0.5
    // upwards the bar is full.
    rated(handling.Get(), Lerp01(0.1f, 1.0f, 2.0f * car.tractionHelperStrength));
    // A torque of 2000 gives 0.8 of full and so a bar of 0.7, shown as 70. Below a third of
    // kFullBrake the value would be negative, and `rated` clamps it to 0.
    rated(brake.Get(), Lerp01(-0.5f, 1.0f, car.brakeTorque / kFullBrake));
}

const SelectablePlayerCars* MainMenuManager::CarOnShow() const {
    const auto cars = PlayerCars::Instance();
    if (!cars || selectedPlayerCarIndex < 0 || static_cast<std::size_t>(selectedPlayerCarIndex) >= cars->playerCars.size())
        return nullptr;
    const SelectablePlayerCars& entry = cars->playerCars[static_cast<std::size_t>(selectedPlayerCarIndex)];
    return entry.CarName().empty() ? nullptr : &entry;
}

// Asks for a yes only when the balance covers the price. With too few coins it goes straight to
// PayForCar, which shows how many are missing instead of asking a pointless question.
void MainMenuManager::BuyCar() {
    const SelectablePlayerCars* onShow = CarOnShow();
    if (!onShow) return;
    const SelectablePlayerCars& entry = *onShow;
    const std::string name = entry.CarName();
    const std::int32_t balance = KestrowAPI::GetCurrency();
    if (balance >= entry.price)
        if (ConfirmPrompt* prompt = confirm.Get(); prompt && !prompt->IsOpen()) {
            // The answer comes in a later call, when this menu may be gone, so the callback holds
            // a handle and a copy of the index rather than `this` and the entry.
            const engine::Handle<MainMenuManager> self(this);
            const std::int32_t index = selectedPlayerCarIndex;
            prompt->Ask("Buy the " + name + " for " + std::to_string(entry.price) + " coins?", "BUY", [self, index] {
                // Only the car that was asked about, and only if it is still the one on show.
                if (MainMenuManager* live = self.Get(); live && live->selectedPlayerCarIndex == index) live->PayForCar();
            });
            return;
        }
    PayForCar();
}

void MainMenuManager::PayForCar() {
    const auto cars = PlayerCars::Instance();
    const SelectablePlayerCars* onShow = CarOnShow();
    if (!onShow) return;
    const SelectablePlayerCars& entry = *onShow;
    const std::string name = entry.CarName();
    // The balance is read again, since it may have changed while the question was open.
    const std::int32_t balance = KestrowAPI::GetCurrency();
    if (balance < entry.price) {
        if (InfoDisplayer* popup = InfoDisplayer::Instance())
            popup->ShowInfo("Not enough money",
                            "You have to earn " + std::to_string(std::int64_t{entry.price} - balance) +
                                " more coins to buy this car",
                            InfoType::NotEnoughMoney);
        return;
    }
    {
        // The mark and the payment go to the save together: a crash never leaves a car paid for and not owned.
        engine::PreferenceStore::Batch batch;
        keys::Set(keys::Owned(name), true);
        KestrowAPI::ConsumeCurrency(entry.price);
        batch.Commit();
    }
    // The same car is shown again, now as owned: the buy button gives way to the select button and
    // the mod panel.
    SpawnPlayer();
    const bool everyCarBought = std::all_of(cars->playerCars.begin(), cars->playerCars.end(), [](const auto& car) {
        const std::string carName = car.CarName();
        // This counts stored marks, not prices: a free car has one once SpawnPlayer has shown it.
        // An unnamed entry has no key to look up and so keeps the achievement locked.
        return !carName.empty() && keys::Has(keys::Owned(carName));
    });
    if (everyCarBought) KestrowAPI::UnlockAchievementAt(kEveryCarAchievement);
}

void MainMenuManager::SelectPrevious() {
    const auto count = static_cast<std::int32_t>(instantiatedPlayerCars.size());
    if (count == 0) return;
    // Wraps at the front: with five cars, 0 goes to 4 and 3 goes to 2. Only the car on show
    // changes; the save keeps the old choice until SelectCar.
    selectedPlayerCarIndex = selectedPlayerCarIndex <= 0 ? count - 1 : selectedPlayerCarIndex - 1;
    SpawnPlayer();
}

void MainMenuManager::SelectNext() {
    const auto count = static_cast<std::int32_t>(instantiatedPlayerCars.size());
    if (count == 0) return;
    selectedPlayerCarIndex = selectedPlayerCarIndex < count - 1 ? selectedPlayerCarIndex + 1 : 0;
    SpawnPlayer();
}

void MainMenuManager::SelectCar() {
    keys::Set(keys::SelectedPlayerCarIndex, selectedPlayerCarIndex);
}

void MainMenuManager::SelectMode(std::int32_t index) {
    keys::Set(keys::SelectedMode, index);
    // gameMode takes only values the enum has; for another index it keeps its last mode, while the
    // save gets the index as given.
    if (index == 0 || index == 1) gameMode = static_cast<GameMode>(index);
}

std::vector<engine::SceneObject*> MainMenuManager::Panels() const {
    std::vector<engine::SceneObject*> panels;
    for (const auto* handle : {&topAndButtomButtons, &entranceMenu, &carSelectMenu, &sceneSelectMenu, &modeSelectMenu,
                               &creditsMenu, &optionsMenu, &shopMenu, &loadingMenu, &onlineMenu})
        if (engine::SceneObject* panel = handle->Get()) panels.push_back(panel);
    return panels;
}

void MainMenuManager::OpenMenu(engine::SceneObject* panel) {
    // Everything is closed before the one panel opens, so `panel` may itself be in the list. Null
    // leaves all of them closed.
    for (engine::SceneObject* each : Panels()) each->SetActive(false);
    if (panel) panel->SetActive(true);
}

void MainMenuManager::SelectScene(std::int32_t buildIndex) {
    keys::Set(keys::SelectedLevelIndex, buildIndex);
}

void MainMenuManager::OpenScene(std::int32_t buildIndex) {
    SelectScene(buildIndex);
    LoadTrack(buildIndex);
}

void MainMenuManager::OpenScene() { LoadTrack(keys::Get(keys::SelectedLevelIndex)); }

// Both OpenScene calls end here. An index that is no track, say 1, is replaced by the first
// registered track; with no track at all the menu stays as it is. The replacement is not written
// to the save.
void MainMenuManager::LoadTrack(std::int32_t buildIndex) {
    if (!IsTrack(buildIndex)) {
        const std::int32_t first = FirstTrack();
        engine::Log::Warning(kTag, "Build index " + std::to_string(buildIndex) + " is no track; opening " +
                                       (first < 0 ? std::string("nothing, there is no track") : "track " + std::to_string(first)));
        if (first < 0) return;
        buildIndex = first;
    }
    // The loading panel is opened before the load is requested, so it is already active when
    // loading starts.
    OpenMenu(loadingMenu.Get());
    if (loadLevel)
        loadLevel(buildIndex);
    else
        engine::Runtime::Current().LoadScene(buildIndex);
    // A full-screen ad holds this game's clock: over a room's race the others would start without this player.
    const OnlineRaceService* online = OnlineRaceService::Current();
    if (online && online->InRoom()) return;
    if (const MenuAds& ads = MenuAds::Current(); ads.gmaInterstitial) ads.gmaInterstitial();
}

void MainMenuManager::SkipIntro(const engine::Toggle& toggle) { keys::Set(keys::SkipIntro, toggle.IsOn()); }

void MainMenuManager::ShowRewardedInterstitial() {
    if (const MenuAds& ads = MenuAds::Current(); ads.gmaRewardedInterstitial) ads.gmaRewardedInterstitial();
}

void MainMenuManager::Quit() {
    if (ConfirmPrompt* prompt = confirm.Get(); prompt && !prompt->IsOpen()) {
        // The callback captures nothing and RequestQuit is static, so the answer works even if
        // this menu is gone by then.
        prompt->Ask("Quit Countersteer?", "QUIT", [] {
            engine::Log::Info(kTag, "Quit");
            RequestQuit();
        });
        return;
    }
    engine::Log::Info(kTag, "Quit");
    RequestQuit();
}

void MainMenuManager::RequestQuit() {
    if (OnQuitRequested.HasHandlers()) OnQuitRequested.Raise();
}

// The balance is read afresh instead of adding the change, so the display cannot drift from the
// account.
void MainMenuManager::OnPlayerCoinsChanged(std::int32_t /*changeAmount*/) { playerCoins = KestrowAPI::GetCurrency(); }

void MainMenuManager::OnFrame() {
    if (engine::TextLabel* label = currencyText.Get()) {
        const std::string shown = std::to_string(playerCoins);
        if (label->text != shown) label->text = shown;
    }
    if (engine::Button* online = multiplayerButton.Get()) online->interactable = onlineConnected && onlineConnected();
}

}  // namespace game
