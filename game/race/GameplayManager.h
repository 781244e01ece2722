#pragma once
// The race controller of a track scene: spawns the selected car, holds the camera on the intro rig during the
// countdown, starts the race and runs its clock, and at the finish settles the run into the save's lifetime
// total, best-score history and coins (RaceResultSave) and announces the result. Also pause, quit, restart and
// replay for the race screen, and the drift speed limit that the scoring and the speed-limit zones share.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/RuntimeLocal.h"
#include "game/race/RaceSettlement.h"

namespace engine {
class SceneObject;
}
namespace vehicle {
class VehicleController;
}

namespace game {

class PlayerManager;

/// Race kind set in the scene; every race runs the clock either way.
enum class GameType : std::int32_t { CountDown = 0, FreeRide = 1 };

class GameplayManager : public engine::Component {
public:
    /// The race controller of the loaded scene, or nullptr when it has none.
    static GameplayManager* Instance();

    GameType gameType = GameType::CountDown;
    engine::Handle<engine::SceneObject> onlineManagers;  ///< shown only while an online race is set up
    bool raceStarted = false;                            ///< the race clock runs
    float countDown = 0.0f;                              ///< (s) intro and countdown before the start
    engine::Handle<engine::SceneObject> introCamera;     ///< rig that holds the player camera during the countdown
    float targetTime = 100.0f;                           ///< (s) race length
    float timer = 0.0f;                                  ///< (s) race time left
    float targetScore3 = 10000.0f;                       ///< three stars
    float targetScore2 = 5000.0f;
    float targetScore1 = 2500.0f;                        ///< one star
    std::vector<std::int32_t> bestScore;                 ///< the best-score history after the finish, highest first
    float speedLimit = 35.0f;                            ///< (km/h) drift speed limit in force; zones change it
    float defSpeedLimit = 35.0f;                         ///< (km/h) the scene's limit, taken on creation
    engine::Handle<vehicle::VehicleController> currentPlayerCar;
    /// Start places: entry 0 offline, entry (actor number - 1) online.
    std::vector<engine::Handle<engine::SceneObject>> spawnPoint;
    bool isNight = false;  ///< the car's low beams go on at spawn
    bool record = true;    ///< record the run for the replay

    static inline engine::RuntimeEvent<GameplayManager, PlayerManager&> OnPlayerSpawned;
    static inline engine::RuntimeEvent<GameplayManager> OnRaceStarted;
    /// The finish, settled: raised once per race, after the results were stored (or refused).
    static inline engine::RuntimeEvent<GameplayManager, const RaceResult&> OnRaceSettled;
    /// The same finish as eight numbers, raised just after OnRaceSettled: (playerScore, playerCoins, targetScore1,
    /// targetScore2, targetScore3, bestScore1, bestScore2, bestScore3), the result's score, coinsEarned, targets
    /// and topScores.
    static inline engine::RuntimeEvent<GameplayManager, float, float, float, float, float, float, float, float>
        OnRaceFinished;
    /// True when the race is now paused.
    static inline engine::RuntimeEvent<GameplayManager, bool> OnRacePaused;
    /// Raised at a finish the save refused (read-only, disk full, an I/O error), with the reason: none of the
    /// race's results were stored. The race screen shows the pop-up; the headless game exits with an error.
    static inline engine::RuntimeEvent<GameplayManager, const std::string&> OnResultsNotSaved;
    /// Raised at a finish that stored a new best score of all tracks ("BestScore"), with that score, before
    /// OnRaceSettled: the leaderboard takes it at once.
    static inline engine::RuntimeEvent<GameplayManager, std::int32_t> OnBestScoreRaised;

    /// Sets the clock, applies the stored volume, spawns the car and starts the race sequence.
    void StartGame();
    /// Stops the car and the clock, settles the run into the save (SettleIntoSave: one batch, the stored best
    /// score never lowered), then raises OnRaceSettled and OnRaceFinished. A race finishes once: later calls (the
    /// clock after a completed lap, or the other way round) do nothing. When the save refuses the batch, the
    /// pop-up says progress is not being saved and OnResultsNotSaved is raised before the finish events.
    void FinishRace();
    /// Toggles the pause; offline it also stops scaled time.
    void Pause();
    /// Back to the main menu (and, online, out of the room).
    void Quit();
    /// Offline only: loads the track again.
    void Restart();
    void Replay();

    /// The "SelectedMode" read on creation: 0 offline, 1 online.
    std::int32_t Mode() const { return mode; }

    engine::Routine StartRace();
    engine::Routine IntroCamera();

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void SpawnPlayer();
    vehicle::VehicleController* SpawnOffline();
    vehicle::VehicleController* SpawnOnline();
    void StopIntroAnimation();
    void TellResultsNotSaved();
    void AnnounceFinish(const RaceResult& result);

    std::int32_t selectedPlayerCarIndex = 0;
    std::int32_t mode = 0;
    bool finished = false;
};

}  // namespace game
