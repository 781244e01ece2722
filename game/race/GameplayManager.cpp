#include "game/race/GameplayManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/audio/AudioListener.h"
#include "engine/core/Instance.h"
#include "engine/core/KeyframeAnimation.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/profile/CarOwnership.h"
#include "game/shared/InfoDisplayer.h"
#include "game/catalog/PlayerCars.h"
#include "game/profile/KestrowAPI.h"
#include "game/profile/PreferenceStoreX.h"
#include "game/profile/StoredKeys.h"
#include "game/seams/OnlineRaceService.h"
#include "game/race/PlayerManager.h"
#include "game/race/PointRounding.h"
#include "game/seams/RaceHooks.h"
#include "kits/multiplayer/ProtocolNames.h"
#include "kits/vehicle/PlayerCamera.h"
#include "kits/vehicle/RunRecorder.h"
#include "kits/vehicle/VehicleController.h"
#include "kits/vehicle/VehicleSpawner.h"

namespace game {
namespace {

constexpr std::string_view kTag = "race";
constexpr std::int32_t kOffline = 0;
constexpr std::int32_t kOnline = 1;
static_assert(keys::SelectedMode.fallback == kOffline, "a save that chose no mode races offline");
constexpr float kMaxAutoCameraSeconds = 10.0f;
constexpr int kMainMenu = 1;

engine::InstanceCache<GameplayManager> instance;

void SetShown(const engine::Handle<engine::SceneObject>& object, bool shown) {
    if (engine::SceneObject* target = object.Get()) target->SetActive(shown);
}

// The car template carries its scoring component; a car built from bare tuning data gets one here.
PlayerManager& ScoringOf(vehicle::VehicleController& car) {
    if (PlayerManager* scoring = car.Object().FindComponent<PlayerManager>()) return *scoring;
    return car.Object().AddComponent<PlayerManager>();
}

void SetRecorder(vehicle::RecorderMode mode) {
    if (vehicle::RunRecorder* recorder = vehicle::RunRecorder::Instance()) recorder->SetMode(mode);
}

// The lifetime total plus a race's points, rounded half to even as one sum, in whole numbers: a float holds
// whole numbers exactly only up to 2^24, so 123456789 + 1010 would come out as 123457800. A sum beyond the
// 32-bit range stays at its end.
std::int32_t AddToLifetime(std::int32_t total, float score) {
    if (std::isnan(score)) return total;
    const double whole = std::floor(static_cast<double>(score));
    const double fraction = static_cast<double>(score) - whole;  // exact: 0 <= fraction < 1
    constexpr double kFar = 1e12;                                 // beyond either end of the range: clamped below
    std::int64_t sum = std::int64_t{total} + static_cast<std::int64_t>(std::clamp(whole, -kFar, kFar));
    if (fraction > 0.5 || (fraction == 0.5 && sum % 2 != 0)) ++sum;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

// The history the finish stores: the old one plus this race. A stored best score the history does not hold
// (its history was unreadable and is being replaced) is kept in it, so no finish lowers the best score.
std::vector<std::int32_t> HistoryWith(std::vector<std::int32_t> history, std::int32_t storedBest, std::int32_t race) {
    const bool bestHeld = std::find(history.begin(), history.end(), storedBest) != history.end();
    if (storedBest > 0 && !bestHeld) history.push_back(storedBest);
    history.push_back(race);
    return history;
}

}  // namespace

GameplayManager* GameplayManager::Instance() { return instance.Get(); }

void GameplayManager::OnCreate() {
    // A pause carried over from the previous scene ends here.
    engine::Time::SetScale(1.0f);
    engine::AudioListener::SetPaused(false);
    defSpeedLimit = speedLimit;

    mode = keys::Get(keys::SelectedMode);
    if (mode == kOnline) {
        if (OnlineRaceService* online = OnlineRaceService::Current()) online->SetAutomaticSceneSync(false);
        SetShown(onlineManagers, true);
    } else if (mode == kOffline) {
        SetShown(onlineManagers, false);
    }
}

void GameplayManager::OnFirstFrame() { StartGame(); }

void GameplayManager::StartGame() {
    timer = targetTime;
    // A stored choice that names no car, or a car not owned, is never raced: car 0 or the first owned car is.
    const std::int32_t stored = keys::Get(keys::SelectedPlayerCarIndex);
    selectedPlayerCarIndex = CarOwnership::RaceableIndex(stored).value_or(-1);
    engine::AudioListener::SetVolume(keys::Get(keys::MasterVolume));
    SetShown(onlineManagers, false);
    SpawnPlayer();
    StartRoutine(StartRace());
}

void GameplayManager::SpawnPlayer() {
    engine::Log::Info(kTag, "Spawning player");
    vehicle::VehicleController* car = nullptr;
    if (mode == kOffline)
        car = SpawnOffline();
    else if (mode == kOnline)
        car = SpawnOnline();
    else
        engine::Log::Warning(kTag, "SelectedMode " + std::to_string(mode) + " is neither offline nor online; no car");
    currentPlayerCar = engine::Handle<vehicle::VehicleController>(car);
    if (!car) return;

    PlayerManager& scoring = ScoringOf(*car);
    if (OnPlayerSpawned.HasHandlers()) OnPlayerSpawned.Raise(scoring);
    car->lowBeamHeadlightsOn = isNight;
}

vehicle::VehicleController* GameplayManager::SpawnOffline() {
    const auto cars = PlayerCars::Instance();
    if (!cars || selectedPlayerCarIndex < 0 || static_cast<std::size_t>(selectedPlayerCarIndex) >= cars->playerCars.size()) {
        engine::Log::Error(kTag, "No car at catalogue index " + std::to_string(selectedPlayerCarIndex) + "; no car");
        return nullptr;
    }
    const auto carTemplate = cars->playerCars[static_cast<std::size_t>(selectedPlayerCarIndex)].Template();
    if (!carTemplate) return nullptr;  // the catalogue said why

    engine::Vec3 position(0.0f);
    engine::Quat rotation = engine::IdentityRotation();
    if (const engine::SceneObject* start = spawnPoint.empty() ? nullptr : spawnPoint.front().Get()) {
        position = start->Position();
        rotation = start->Rotation();
    } else {
        engine::Log::Warning(kTag, "The track has no start place; the car starts at the origin");
    }
    // The car templates carry the "Player" tag that checkpoints and the bounds volume look for.
    return &vehicle::VehicleSpawner::Spawn(
        Object().OwnerScene(), carTemplate, position, rotation,
        {.registerAsPlayer = false, .controllable = false, .engineRunning = false, .tagAsPlayer = true});
}

vehicle::VehicleController* GameplayManager::SpawnOnline() {
    OnlineRaceService* online = OnlineRaceService::Current();
    if (!online) {
        engine::Log::Warning(kTag, "Online race without a room service; no car was spawned");
        return nullptr;
    }
    const auto cars = PlayerCars::Instance();
    if (!cars || selectedPlayerCarIndex < 0 || static_cast<std::size_t>(selectedPlayerCarIndex) >= cars->playerCars.size()) {
        engine::Log::Error(kTag, "No car at catalogue index " + std::to_string(selectedPlayerCarIndex) + "; no car");
        return nullptr;
    }
    const std::string carName = cars->playerCars[static_cast<std::size_t>(selectedPlayerCarIndex)].CarName();
    const int place = online->LocalStartPlace();
    const engine::SceneObject* start =
        place >= 0 && static_cast<std::size_t>(place) < spawnPoint.size() ? spawnPoint[static_cast<std::size_t>(place)].Get()
                                                                          : nullptr;
    if (carName.empty() || !start) {
        engine::Log::Error(kTag, "No networked car or start place for player " + std::to_string(place + 1) + "; no car");
        return nullptr;
    }
    const std::string path = std::string(multiplayer::kNetworkedCarsFolder) + carName;
    engine::SceneObject* networked = online->InstantiateNetworked(path, start->Position(), start->Rotation());
    vehicle::VehicleController* car = networked ? networked->FindComponent<vehicle::VehicleController>() : nullptr;
    // The offline car got the player's tuning from the spawner; a networked one is made by the room service.
    if (car) vehicle::VehicleSpawner::ApplyStoredTuning(*car);
    return car;
}

engine::Routine GameplayManager::StartRace() {
    engine::Log::Info(kTag, "Race Started");
    if (mode == kOffline) {
        StartRoutine(IntroCamera());
        // Skipping shortens only the wait: the camera hold started above keeps the scene's countDown.
        if (keys::Get(keys::SkipIntro)) {
            countDown = 0.0f;
            co_await engine::WaitSeconds(0.0);
        } else {
            co_await engine::WaitSeconds(countDown);
        }
    } else {
        countDown = 0.0f;
        co_await engine::WaitSeconds(0.0);
    }

    if (OnRaceStarted.HasHandlers()) OnRaceStarted.Raise();
    if (vehicle::VehicleController* car = currentPlayerCar.Get())
        vehicle::VehicleSpawner::RegisterPlayerVehicle(*car, /*controllable=*/true, /*engineRunning=*/true);
    raceStarted = true;
    if (record) SetRecorder(vehicle::RecorderMode::Record);

    co_await engine::WaitSeconds(1.0);
    co_await engine::WaitSeconds(2.0);
    StopIntroAnimation();
}

void GameplayManager::StopIntroAnimation() {
    engine::SceneObject* rig = introCamera.Get();
    if (!rig) return;
    if (auto* animator = rig->FindComponentInAncestors<engine::KeyframeAnimation>()) animator->SetEnabled(false);
}

engine::Routine GameplayManager::IntroCamera() {
    engine::SceneObject* rig = introCamera.Get();
    if (!rig) {
        co_await engine::NextFrame();
        co_return;
    }
    engine::Handle<vehicle::PlayerCamera> camera(vehicle::PlayerCamera::Active());
    if (vehicle::PlayerCamera* held = camera.Get()) {
        engine::SceneObject& cameraObject = held->Object();
        cameraObject.SetParent(rig, /*keepWorldPose=*/false);
        cameraObject.SetLocalPosition(engine::Vec3(0.0f));
        cameraObject.SetLocalRotation(engine::IdentityRotation());
    }
    co_await engine::WaitSeconds(countDown);
    if (vehicle::PlayerCamera* held = camera.Get()) held->Object().SetParent(nullptr, /*keepWorldPose=*/true);
    co_await engine::NextFrame();
}

void GameplayManager::OnFrame() {
    if (!raceStarted) return;
    timer -= engine::Time::Delta();
    if (timer <= 0.0f) {
        raceStarted = false;
        FinishRace();
        return;
    }
    // Escape, P or the pad's Start; after the finish they do nothing.
    if (engine::Input::GetButtonDown("Pause")) Pause();
}

std::string GameplayManager::TrackBestKey(int buildIndex) { return "TrackBest" + std::to_string(buildIndex); }

void GameplayManager::FinishRace() {
    // The clock and the lap can both end the race; coins and totals must be counted only once.
    if (finished) return;
    finished = true;
    raceStarted = false;
    engine::Log::Info(kTag, "Race Completed");

    vehicle::VehicleController* car = currentPlayerCar.Get();
    if (car) car->canControl = false;
    if (vehicle::PlayerCamera* camera = vehicle::PlayerCamera::Active()) camera->SetMode(vehicle::CameraMode::Fixed);

    float total = 0.0f;
    float combo = 0.0f;
    std::int32_t coins = 0;
    if (PlayerManager* scoring = car ? car->Object().FindComponent<PlayerManager>() : nullptr) {
        scoring->canScore = false;
        total = scoring->totalDriftPoints;
        combo = scoring->currentDriftPoints;
        coins = scoring->currentCoins;
        scoring->currentDriftPoints = 0.0f;
    }
    const float score = total + combo;
    const float earned = combo / 10.0f + static_cast<float>(coins);

    // Total, coins and history go to the save together: after a crash they never disagree. The batch reads them
    // from the file under its lock, so a second game process on the same save cannot undo this finish.
    std::array<std::int32_t, 3> slots{0, 0, 0};
    bool saved = false;
    {
        engine::PreferenceStore::Batch batch;
        engine::PreferenceStore::SetInt("TotalPoints",
                                        AddToLifetime(engine::PreferenceStore::GetInt("TotalPoints", 0), score));
        KestrowAPI::AddCurrency(points::TruncateTowardZero(earned));

        const std::vector<std::int32_t> history =
            HistoryWith(PreferenceStoreX::GetIntArray("BestScores"), engine::PreferenceStore::GetInt("BestScore", 0),
                        points::RoundUp(score));
        bestScore.insert(bestScore.end(), history.begin(), history.end());
        PreferenceStoreX::SetIntArray("BestScores", bestScore);

        std::sort(bestScore.begin(), bestScore.end(), std::greater<>());
        std::copy_n(bestScore.begin(), std::min(bestScore.size(), slots.size()), slots.begin());
        engine::PreferenceStore::SetInt("BestScore", slots[0]);
        const std::string trackBest = TrackBestKey(engine::Runtime::Current().ActiveScene().BuildIndex());
        engine::PreferenceStore::SetInt(
            trackBest, std::max(engine::PreferenceStore::GetInt(trackBest, 0), points::RoundUp(score)));
        saved = batch.Commit();
    }
    if (!saved) {
        const std::string reason = engine::PreferenceStore::LastError();
        engine::Log::Error(kTag, "The race results could not be saved; none of them were stored (" + reason + ")");
        if (InfoDisplayer* popup = InfoDisplayer::Instance())
            popup->ShowInfo("Progress not saved", "Progress is not being saved: " + reason, InfoType::Info);
        if (OnResultsNotSaved.HasHandlers()) OnResultsNotSaved.Raise(reason);
    }
    if (RaceHooks::Current().showInterstitial) RaceHooks::Current().showInterstitial();

    if (OnRaceFinished.HasHandlers())
        OnRaceFinished.Raise(score, earned, targetScore1, targetScore2, targetScore3, static_cast<float>(slots[0]),
                             static_cast<float>(slots[1]), static_cast<float>(slots[2]));
    if (record) SetRecorder(vehicle::RecorderMode::Idle);
}

void GameplayManager::Pause() {
    engine::Log::Info(kTag, "Paused");
    // Online the race, its clock and the physics go on behind the pause panel.
    const bool pausing = !engine::AudioListener::Paused();
    if (mode == kOffline) engine::Time::SetScale(pausing ? 0.0f : 1.0f);
    engine::AudioListener::SetPaused(pausing);
    if (OnRacePaused.HasHandlers()) OnRacePaused.Raise(engine::AudioListener::Paused());
}

void GameplayManager::Quit() {
    engine::Log::Info(kTag, "Quitting");
    // Back to the garage, not to the loading screen: the menu reopens its car panel and restarts the clock.
    engine::Runtime::Current().LoadScene(kMainMenu);
    if (mode == kOnline)
        if (OnlineRaceService* online = OnlineRaceService::Current()) online->LeaveRoom(/*becomeInactive=*/true);
}

void GameplayManager::Restart() {
    if (mode == kOnline) return;
    engine::Log::Info(kTag, "Restarting");
    engine::Runtime& runtime = engine::Runtime::Current();
    runtime.LoadScene(runtime.ActiveScene().BuildIndex());
    if (RaceHooks::Current().showInterstitial) RaceHooks::Current().showInterstitial();
}

void GameplayManager::Replay() {
    engine::Log::Info(kTag, "Replaying");
    if (!record) return;
    if (RaceHooks::Current().showReplayPanel) RaceHooks::Current().showReplayPanel();
    if (vehicle::PlayerCamera* camera = vehicle::PlayerCamera::Active()) {
        camera->autoChangeCamera = true;
        camera->autoChangeTimer = engine::Random::Float(0.0f, kMaxAutoCameraSeconds);
    }
    SetRecorder(vehicle::RecorderMode::Replay);
}

}  // namespace game
