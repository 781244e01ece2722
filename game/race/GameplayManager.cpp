/*
 * Runs one race from scene load to finish. OnCreate fixes the mode, then StartGame spawns the car
 * without control and starts the StartRace routine, which after the intro hands over control and
 * sets raceStarted. From then on OnFrame runs the clock down until FinishRace takes the score from
 * the car's PlayerManager, settles it into the save and announces the result through events.
 * Pausing, quitting, restarting and replaying act on the same mode and recorder state.
 */
#include "game/race/GameplayManager.h"

#include <algorithm>
#include <functional>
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
#include "game/profile/PreferenceStoreX.h"
#include "game/profile/StoredKeys.h"
#include "game/seams/OnlineRaceService.h"
#include "game/race/PlayerManager.h"
#include "game/race/RaceResultSave.h"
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

// A handle that resolves to nothing is skipped, so a scene may leave the object unset.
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

// Stops the car's scoring and takes what it scored; the running combo counts, so it is cleared here.
RaceRun EndScoring(vehicle::VehicleController* car) {
    // Without a car or a scoring component an empty run is returned, and the finish still goes
    // through with it.
    PlayerManager* scoring = car ? car->Object().FindComponent<PlayerManager>() : nullptr;
    if (!scoring) return {};
    scoring->canScore = false;
    // The run is copied before the combo is zeroed; the other way round the combo's points would
    // be lost.
    const RaceRun run{scoring->totalDriftPoints, scoring->currentDriftPoints, scoring->currentCoins};
    scoring->currentDriftPoints = 0.0f;
    return run;
}

}  // namespace

GameplayManager* GameplayManager::Instance() { return instance.Get(); }

void GameplayManager::OnCreate() {
    // A pause carried over from the previous scene ends here.
    engine::Time::SetScale(1.0f);
    engine::AudioListener::SetPaused(false);
    defSpeedLimit = speedLimit;

    // The mode is read once and kept for the whole race: spawning, the start, pausing and quitting
    // all branch on this copy, not on the stored key.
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
    // With no raceable car the index becomes -1, which fails the range check in SpawnOffline and
    // SpawnOnline, so an error is logged and no car appears.
    selectedPlayerCarIndex = CarOwnership::RaceableIndex(stored).value_or(-1);
    engine::AudioListener::SetVolume(keys::Get(keys::MasterVolume));
    SetShown(onlineManagers, false);
    // The car must exist before StartRace runs, because that routine gives control to whatever
    // currentPlayerCar holds.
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
    // Stored even when null. The race then goes on without a car: the clock still runs and
    // FinishRace settles an empty run.
    currentPlayerCar = engine::Handle<vehicle::VehicleController>(car);
    if (!car) return;

    PlayerManager& scoring = ScoringOf(*car);
    // Handlers get the scoring component while the car still has no control, since StartRace
    // grants it later.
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
    // Offline the first start place is used. The empty check has to come first, as front() on an
    // empty vector is undefined.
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
    // The place is a zero-based index into spawnPoint, while the error below counts players from
    // one: place 2 uses the third entry and is reported as player 3. A negative or too large place
    // leaves start null and ends in that error.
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
    // The service may return no object, or one without a VehicleController; both give a null car,
    // which SpawnPlayer accepts.
    vehicle::VehicleController* car = networked ? networked->FindComponent<vehicle::VehicleController>() : nullptr;
    // The offline car got the player's tuning from the spawner; a networked one is made by the room service.
    if (car) vehicle::VehicleSpawner::ApplyStoredTuning(*car);
    return car;
}

engine::Routine GameplayManager::StartRace() {
    engine::Log::Info(kTag, "Race Started");
    if (mode == kOffline) {
        // The camera routine runs alongside this one and must start before countDown is zeroed
        // below, because it waits on the same field.
        StartRoutine(IntroCamera());
        // Skipping shortens only the wait: the camera hold started above keeps the scene's countDown.
        if (keys::Get(keys::SkipIntro)) {
            countDown = 0.0f;
            co_await engine::WaitSeconds(0.0);
        } else {
            co_await engine::WaitSeconds(countDown);
        }
    } else {
        // Any mode other than offline comes here, so there is neither a camera hold nor a
        // count-down.
        countDown = 0.0f;
        co_await engine::WaitSeconds(0.0);
    }

    // Handlers run before the car gets control and while raceStarted is still false; code that
    // tests the flag inside a handler sees a race not yet begun.
    if (OnRaceStarted.HasHandlers()) OnRaceStarted.Raise();
    if (vehicle::VehicleController* car = currentPlayerCar.Get())
        vehicle::VehicleSpawner::RegisterPlayerVehicle(*car, /*controllable=*/true, /*engineRunning=*/true);
    // This opens the gate for OnFrame's clock and pause button, and for CarRecovery.
    raceStarted = true;
    if (record) SetRecorder(vehicle::RecorderMode::Record);

    // The two waits add up to three seconds after the start, during which the intro animation
    // keeps running before it is switched off.
    co_await engine::WaitSeconds(1.0);
    co_await engine::WaitSeconds(2.0);
    StopIntroAnimation();
}

void GameplayManager::StopIntroAnimation() {
    engine::SceneObject* rig = introCamera.Get();
    if (!rig) return;
    // The animation is looked up from the rig towards its ancestors, so it may sit on a parent
    // that moves the rig.
    if (auto* animator = rig->FindComponentInAncestors<engine::KeyframeAnimation>()) animator->SetEnabled(false);
}

engine::Routine GameplayManager::IntroCamera() {
    engine::SceneObject* rig = introCamera.Get();
    if (!rig) {
        co_await engine::NextFrame();
        co_return;
    }
    // A handle is kept rather than a pointer because the camera may be destroyed during the wait;
    // it is resolved again afterwards.
    engine::Handle<vehicle::PlayerCamera> camera(vehicle::PlayerCamera::Active());
    if (vehicle::PlayerCamera* held = camera.Get()) {
        engine::SceneObject& cameraObject = held->Object();
        // Dropping the world pose and zeroing the local one puts the camera exactly on the rig, so
        // it follows the rig's movement.
        cameraObject.SetParent(rig, /*keepWorldPose=*/false);
        cameraObject.SetLocalPosition(engine::Vec3(0.0f));
        cameraObject.SetLocalRotation(engine::IdentityRotation());
    }
    co_await engine::WaitSeconds(countDown);
    // The world pose is kept here, so the view does not jump when the camera leaves the rig.
    if (vehicle::PlayerCamera* held = camera.Get()) held->Object().SetParent(nullptr, /*keepWorldPose=*/true);
    co_await engine::NextFrame();
}

void GameplayManager::OnFrame() {
    if (!raceStarted) return;
    // The clock starts from targetTime and moves only while raceStarted is set, so the intro costs
    // no race time. On the frame it runs out, the pause button is no longer read.
    timer -= engine::Time::Delta();
    if (timer <= 0.0f) {
        raceStarted = false;
        FinishRace();
        return;
    }
    // Escape, P or the pad's Start; after the finish they do nothing.
    if (engine::Input::GetButtonDown("Pause")) Pause();
}

void GameplayManager::FinishRace() {
    // The clock and the lap can both end the race; coins and totals must be counted only once.
    if (finished) return;
    finished = true;
    raceStarted = false;
    engine::Log::Info(kTag, "Race Completed");

    // Control is taken away before the score is read, and EndScoring then stops further scoring,
    // so the settled run cannot grow afterwards.
    vehicle::VehicleController* car = currentPlayerCar.Get();
    if (car) car->canControl = false;
    if (vehicle::PlayerCamera* camera = vehicle::PlayerCamera::Active()) camera->SetMode(vehicle::CameraMode::Fixed);
    const RaceRun run = EndScoring(car);

    // The build index tells the save which track was raced. The result is used below whether or
    // not the save succeeded, so the player still sees the finish when the store refuses it.
    const SavedRace settled = SettleIntoSave(run, {targetScore1, targetScore2, targetScore3},
                                             engine::Runtime::Current().ActiveScene().BuildIndex());
    // Sorting works on the member's copy, highest first: 300, 900, 500 becomes 900, 500, 300. The
    // list inside the settled result keeps its order.
    bestScore = settled.result.bestScores;
    std::sort(bestScore.begin(), bestScore.end(), std::greater<>());
    if (!settled.saved) TellResultsNotSaved();
    if (settled.bestScoreRaised && OnBestScoreRaised.HasHandlers()) OnBestScoreRaised.Raise(settled.result.BestScore());
    if (RaceHooks::Current().showInterstitial) RaceHooks::Current().showInterstitial();
    AnnounceFinish(settled.result);
    if (record) SetRecorder(vehicle::RecorderMode::Idle);
}

void GameplayManager::TellResultsNotSaved() {
    // The reason is taken once, up front, so the log, the popup and the event all give the same
    // text.
    const std::string reason = engine::PreferenceStore::LastError();
    engine::Log::Error(kTag, "The race results could not be saved; none of them were stored (" + reason + ")");
    if (InfoDisplayer* popup = InfoDisplayer::Instance())
        popup->ShowInfo("Progress not saved", "Progress is not being saved: " + reason, InfoType::Info);
    if (OnResultsNotSaved.HasHandlers()) OnResultsNotSaved.Raise(reason);
}

void GameplayManager::AnnounceFinish(const RaceResult& result) {
    // Two events carry the same finish: the first passes the whole result, the second the
    // flattened numbers, with the three top scores as floats. Handlers of OnRaceSettled run first.
    if (OnRaceSettled.HasHandlers()) OnRaceSettled.Raise(result);
    const RaceTargets& targets = result.targets;
    if (OnRaceFinished.HasHandlers())
        OnRaceFinished.Raise(result.score, result.coinsEarned, targets.targetScore1, targets.targetScore2,
                             targets.targetScore3, static_cast<float>(result.topScores[0]),
                             static_cast<float>(result.topScores[1]), static_cast<float>(result.topScores[2]));
}

// Acts as a toggle, with the audio listener's paused flag as the state: a second call resumes.
// Offline the zero time scale also makes CarRecovery treat the race as not running.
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

// Does nothing online. Offline the scene is loaded afresh, and the new manager's OnCreate restores
// the time scale and the sound, so restarting from the pause panel does not leave the race frozen.
void GameplayManager::Restart() {
    if (mode == kOnline) return;
    engine::Log::Info(kTag, "Restarting");
    engine::Runtime& runtime = engine::Runtime::Current();
    runtime.LoadScene(runtime.ActiveScene().BuildIndex());
    if (RaceHooks::Current().showInterstitial) RaceHooks::Current().showInterstitial();
}

void GameplayManager::Replay() {
    engine::Log::Info(kTag, "Replaying");
    // Without recording there is nothing to play back, so neither the panel nor the camera is
    // touched.
    if (!record) return;
    if (RaceHooks::Current().showReplayPanel) RaceHooks::Current().showReplayPanel();
    if (vehicle::PlayerCamera* camera = vehicle::PlayerCamera::Active()) {
        camera->autoChangeCamera = true;
        // A random start between 0 and 10 keeps the automatic camera changes from falling at the
        // same moments in each replay.
        camera->autoChangeTimer = engine::Random::Float(0.0f, kMaxAutoCameraSeconds);
    }
    // Replay mode also makes CarRecovery refuse resets, so the recorded drive is not disturbed.
    SetRecorder(vehicle::RecorderMode::Replay);
}

}  // namespace game
