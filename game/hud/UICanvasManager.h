#pragma once
// The race's screen overlay: the race panel (points, combo, coins, multiplier, clock, combo gauge, targets),
// the results panel (award, bonus line, stars, best scores), the replay panel and the pause panel. It only
// listens to the race and the player's scoring and writes labels, fills and visibility; it scores nothing.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "game/hud/NumberReadout.h"

namespace engine {
class Canvas;
class Image;
class SceneObject;
class TextLabel;
}  // namespace engine

namespace game {

class PlayerManager;
struct RaceResult;

class UICanvasManager : public engine::Component {
public:
    UICanvasManager();

    /// The overlay of the loaded scene, or nullptr when it has none.
    static UICanvasManager* Instance();

    engine::Handle<engine::SceneObject> gamePlayPanel;     ///< race panel
    engine::Handle<engine::SceneObject> gameOverPanel;     ///< results panel
    engine::Handle<engine::SceneObject> replayPanel;       ///< shown instead of the results while a replay runs
    engine::Handle<engine::SceneObject> optionsPanel;      ///< pause panel, shown while the race is paused
    engine::Handle<engine::SceneObject> rewardedAdButton;  ///< offered on about one results screen in four; optional
    engine::Handle<engine::TextLabel> totalPoints;         ///< banked points of the run
    engine::Handle<engine::TextLabel> currentPoints;       ///< the running combo
    engine::Handle<engine::TextLabel> currentCoins;
    engine::Handle<engine::TextLabel> currentMP;           ///< "3 X"
    engine::Handle<engine::TextLabel> countDown;           ///< race clock "mm:ss:hh"
    engine::Handle<engine::SceneObject> star1, star2, star3;
    engine::Handle<engine::TextLabel> totalAwardText;      ///< coins of the run, counted up on the results panel
    engine::Handle<engine::TextLabel> totalBonusText;
    engine::Handle<engine::TextLabel> targetScore1, targetScore2, targetScore3;
    engine::Handle<engine::Image> targetScore1Cross, targetScore2Cross, targetScore3Cross;  ///< shown once reached
    engine::Handle<engine::Image> comboPointsRadial;       ///< drift timer gauge, radial fill 0..1
    engine::Handle<engine::TextLabel> comboPointsCombo;    ///< "X3" inside the gauge
    engine::Handle<engine::SceneObject> comboPointsTexts;  ///< captions shown while a drift is about to score
    engine::Handle<engine::TextLabel> driftAngle;          ///< "38°" inside the gauge; optional
    engine::Handle<engine::TextLabel> nextMultiplier;      ///< "NEXT X3 AT 3000" among the captions; optional
    engine::Handle<engine::SceneObject> recoveryOffer;     ///< shown while the car is stuck (CarRecovery); optional
    engine::Handle<engine::TextLabel> bestScore1, bestScore2, bestScore3;

    /// Refreshes the race panel every 0.02 s of game time; started by name whenever the overlay is enabled.
    engine::Routine LateDisplay();

    void GameplayManager_OnPlayerSpawned(PlayerManager& Player);
    void GameplayManager_OnRaceStarted();
    /// The results panel, from the settled race (OnRaceSettled: the stars and best scores as the save took them).
    void GameplayManager_OnRaceFinished(const RaceResult& result);
    void GameplayManager_OnRacePaused(bool state);
    /// Marks every target the player's banked points have reached (several at once if need be).
    void PlayerManager_OnScoreAchieved(PlayerManager& Player);

    /// The race clock as the race panel shows it: 75.5 s -> "01:15:50". A clock run past 0 shows 00:00:00.
    static std::string ClockText(float seconds);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnFrame() override;
    void OnDisable() override;

private:
    void Refresh();
    void ShowReplayPanel();

    engine::Handle<engine::Canvas> canvas;
    engine::Handle<PlayerManager> player;
    engine::Connection spawned, started, finished, paused, scored;
    NumberReadout totalShown, currentShown;
};

}  // namespace game
