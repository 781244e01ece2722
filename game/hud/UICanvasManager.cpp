/*
 * Runs the race overlay from two sides: race and scoring events switch panels and mark targets,
 * while a timed routine polls the player and rewrites the race labels. OnCreate hides the canvas
 * and the main panels; OnEnable then connects the events, installs the replay hook and starts the
 * routine, and OnDisable drops the connections and the hook. The spawn event supplies the player
 * handle that both the polling and the key toggle need. From there a race passes through the start
 * handler, the target marking and the finish handler, which fills the results before it sets them
 * moving.
 */
#include "game/hud/UICanvasManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "engine/core/Instance.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Units.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "game/hud/NumberText.h"
#include "game/profile/KestrowAPI.h"
#include "game/race/CarRecovery.h"
#include "game/race/GameplayManager.h"
#include "game/race/PlayerManager.h"
#include "game/seams/RaceHooks.h"
#include "game/catalog/Settings.h"
#include "kits/vehicle/VehicleController.h"

namespace game {
namespace {

constexpr double kRefreshSeconds = 0.02;  // of game time, so the labels stand still during an offline pause
// Counted from 0, so this is the third target; the same number is passed on as the achievement's
// index.
constexpr std::size_t kTopTargetAchievement = 2;
constexpr int kRewardedOfferDraw = 2;  // one of the four draws 0..3 offers the rewarded ad
constexpr engine::Color kReachedGreen{0.0f, 1.0f, 0.0f, 1.0f};

engine::InstanceCache<UICanvasManager> instance;

// A handle with no live object is skipped, which lets callers pass optional panels without
// checking them first.
void SetShown(const engine::Handle<engine::SceneObject>& object, bool shown) {
    if (engine::SceneObject* target = object.Get()) target->SetActive(shown);
}

// Switches the whole object that carries the component, so its children appear and vanish with it.
template <class T>
void SetObjectShown(const engine::Handle<T>& component, bool shown) {
    if (T* target = component.Get()) target->Object().SetActive(shown);
}

void SetText(const engine::Handle<engine::TextLabel>& label, std::string text) {
    if (engine::TextLabel* target = label.Get()) target->text = std::move(text);
}

// The combo gauge's length; the race scores on the class defaults too when the scoring asset is missing.
float DriftTime() {
    if (const auto settings = Settings::Instance()) return settings->driftTime;
    return Settings{}.driftTime;
}

}  // namespace

UICanvasManager::UICanvasManager() {
    // The routine must be declared under the same name that OnEnable passes to StartRoutine.
    DeclareRoutine("LateDisplay", [this] { return LateDisplay(); });
}

UICanvasManager* UICanvasManager::Instance() { return instance.Get(); }

void UICanvasManager::OnCreate() {
    // Nothing of the overlay is drawn until the race starts.
    canvas = engine::Handle<engine::Canvas>(Object().FindComponent<engine::Canvas>());
    if (engine::Canvas* surface = canvas.Get()) surface->SetEnabled(false);
    SetShown(gamePlayPanel, false);
    SetShown(gameOverPanel, false);
    SetShown(replayPanel, false);
    SetShown(star1, false);
    SetShown(star2, false);
    SetShown(star3, false);
}

void UICanvasManager::OnEnable() {
    // The handlers capture this overlay, so each connection is kept in a member for OnDisable to
    // cut.
    spawned = GameplayManager::OnPlayerSpawned.Connect([this](PlayerManager& p) { GameplayManager_OnPlayerSpawned(p); });
    started = GameplayManager::OnRaceStarted.Connect([this] { GameplayManager_OnRaceStarted(); });
    finished = GameplayManager::OnRaceSettled.Connect(
        [this](const RaceResult& result) { GameplayManager_OnRaceFinished(result); });
    paused = GameplayManager::OnRacePaused.Connect([this](bool state) { GameplayManager_OnRacePaused(state); });
    scored = PlayerManager::OnScoreAchieved.Connect([this](PlayerManager& p) { PlayerManager_OnScoreAchieved(p); });
    // The race controller switches to the replay panel through this hook while an overlay is there to do it.
    engine::Handle<UICanvasManager> self(this);
    // The hook holds a handle rather than a bare pointer: called after the overlay is gone, it
    // does nothing.
    RaceHooks::Current().showReplayPanel = [self] {
        if (UICanvasManager* overlay = self.Get()) overlay->ShowReplayPanel();
    };

    // Stopping first keeps a repeated enable from leaving two refresh loops running side by side.
    StopAllRoutines();
    StartRoutine("LateDisplay");
}

void UICanvasManager::OnDisable() {
    spawned.Disconnect();
    started.Disconnect();
    finished.Disconnect();
    scored.Disconnect();
    paused.Disconnect();
    RaceHooks::Current().showReplayPanel = nullptr;
}

void UICanvasManager::ShowReplayPanel() {
    SetShown(gameOverPanel, false);
    SetShown(replayPanel, true);
}

void UICanvasManager::GameplayManager_OnPlayerSpawned(PlayerManager& Player) { player = engine::Handle<PlayerManager>(&Player); }

void UICanvasManager::GameplayManager_OnRaceStarted() {
    if (engine::Canvas* surface = canvas.Get()) surface->SetEnabled(true);
    SetShown(gamePlayPanel, true);
    SetShown(gameOverPanel, false);

    SetObjectShown(targetScore1, true);
    SetObjectShown(targetScore2, true);
    SetObjectShown(targetScore3, true);
    if (const GameplayManager* race = GameplayManager::Instance()) {
        // Writing the targets afresh also drops the trailing blanks that
        // PlayerManager_OnScoreAchieved adds to these labels.
        SetText(targetScore1, NumberText::Plain(race->targetScore1));
        SetText(targetScore2, NumberText::Plain(race->targetScore2));
        SetText(targetScore3, NumberText::Plain(race->targetScore3));
    }
}

void UICanvasManager::GameplayManager_OnRacePaused(bool state) { SetShown(optionsPanel, state); }

// The loop has no exit of its own and waits before it refreshes, so the first update comes one
// interval after the overlay is enabled.
engine::Routine UICanvasManager::LateDisplay() {
    while (true) {
        co_await engine::WaitSeconds(kRefreshSeconds);
        Refresh();
    }
}

void UICanvasManager::Refresh() {
    const PlayerManager* p = player.Get();
    // Before a car has spawned, or once it is gone, the labels keep their last text.
    if (!p) return;
    totalShown.Write(totalPoints.Get(), p->totalDriftPoints);
    currentShown.Write(currentPoints.Get(), p->currentDriftPoints);
    SetText(currentCoins, std::to_string(p->currentCoins));
    SetText(currentMP, std::to_string(p->currentMP) + " X");

    const float driftTime = DriftTime();
    if (engine::Image* gauge = comboPointsRadial.Get()) {
        engine::SceneObject& gaugeObject = gauge->Object();
        if (p->driftingTime > 0.0f) {
            if (!gaugeObject.ActiveSelf()) gaugeObject.SetActive(true);
            // With a drift time of 2 s, a driftingTime of 0.5 fills a quarter of the gauge; the
            // clamp holds it at full when driftingTime runs past the drift time.
            gauge->SetFillAmount(std::clamp(p->driftingTime / driftTime, 0.0f, 1.0f));
            SetText(comboPointsCombo, "X" + std::to_string(p->currentMP));
            if (const vehicle::VehicleController* car = p->carController.Get()) {
                // The slip angle is in radians and its sign is dropped, so drifts to either side
                // read alike: -0.66 rad is 37.8 degrees and shows as 38.
                const long degrees = std::lround(std::fabs(car->SlipAngle()) / engine::kDegreesToRadians);
                SetText(driftAngle, std::to_string(degrees) + "\u00b0");
            }
        } else {
            if (gaugeObject.ActiveSelf()) gaugeObject.SetActive(false);
            gauge->SetFillAmount(0.0f);
            SetText(comboPointsCombo, "");
            SetText(driftAngle, "");
        }
    }
    // A next multiplier of 0 means there is no higher step, so the line names the current one as
    // the top.
    const PlayerManager::NextMultiplier next = PlayerManager::After(p->currentMP);
    SetText(nextMultiplier, next.multiplier == 0 ? "TOP MULTIPLIER X" + std::to_string(p->currentMP)
                                                 : "NEXT X" + std::to_string(next.multiplier) + " AT " +
                                                       NumberText::Whole(next.atPoints));
    if (engine::SceneObject* offer = recoveryOffer.Get()) {
        const CarRecovery* recovery = CarRecovery::Instance();
        // A scene without a CarRecovery counts as not stuck, which keeps the offer hidden.
        const bool stuck = recovery && recovery->Offered();
        if (offer->ActiveSelf() != stuck) offer->SetActive(stuck);
    }

    if (engine::SceneObject* captions = comboPointsTexts.Get()) {
        const vehicle::VehicleController* car = p->carController.Get();
        // The captions need both a drift in progress and a driftingTime within kGraceSeconds of
        // the full drift time. With a drift time of 2 s and a grace of 0.5 s they appear once
        // driftingTime passes 1.5.
        const bool about = car && car->IsDrifting() && p->driftingTime > driftTime - PlayerManager::kGraceSeconds;
        if (captions->ActiveSelf() != about) captions->SetActive(about);
    }

    if (const GameplayManager* race = GameplayManager::Instance()) SetText(countDown, ClockText(race->timer));
}

std::string UICanvasManager::ClockText(float t) {
    // The clock's last frame runs a hair below 0, which would read "00:00:-01".
    t = std::max(t, 0.0f);
    // For 75.5 s, 75.5 / 60 truncates to 1 minute, the remainder 15.5 to 15 seconds, and 7550
    // modulo 100 leaves 50 hundredths. Truncating instead of rounding keeps the seconds from
    // reading 60. From 100 minutes on the first field grows to three digits, as the width of 2 is
    // only a minimum.
    const int minutes = static_cast<int>(std::trunc(t / 60.0f));
    const int seconds = static_cast<int>(std::trunc(std::fmod(t, 60.0f)));
    const int hundredths = static_cast<int>(std::trunc(std::fmod(t * 100.0f, 100.0f)));
    return fmt::format("{:02}:{:02}:{:02}", minutes, seconds, hundredths);
}

void UICanvasManager::OnFrame() {
    // GetKeyDown reports the press and not the hold, so one press toggles the panel once.
    if (!player.Alive() || !engine::Input::GetKeyDown(engine::Key::F1)) return;
    if (engine::SceneObject* panel = gamePlayPanel.Get()) panel->SetActive(!panel->ActiveInHierarchy());
}

// The mark's own visibility records which targets are already done, so no separate flags are kept.
// With targets of 1000, 2500 and 5000 and 3000 points banked, one call marks the first two and
// skips the third; a later call passes over those two while their marks are visible.
void UICanvasManager::PlayerManager_OnScoreAchieved(PlayerManager& Player) {
    const GameplayManager* race = GameplayManager::Instance();
    if (!race) return;
    const std::array<float, 3> targets{race->targetScore1, race->targetScore2, race->targetScore3};
    const std::array<const engine::Handle<engine::TextLabel>*, 3> labels{&targetScore1, &targetScore2, &targetScore3};
    const std::array<const engine::Handle<engine::Image>*, 3> marks{&targetScore1Cross, &targetScore2Cross,
                                                                    &targetScore3Cross};
    for (std::size_t i = 0; i < targets.size(); ++i) {
        engine::Image* mark = marks[i]->Get();
        // Hidden with the race panel (F1), a mark counts as not shown, so the marking repeats.
        if (Player.totalDriftPoints < targets[i] || (mark && mark->Object().ActiveInHierarchy())) continue;
        engine::TextLabel* label = labels[i]->Get();
        // Inactive children are included so that images hidden at this moment are already green
        // when they are shown.
        if (label)
            for (engine::Image* image : label->Object().FindComponentsInChildren<engine::Image>(engine::Inactive::Include))
                image->color = kReachedGreen;
        if (mark) mark->Object().SetActive(true);
        // The value reads the same; a change animation on the label sees a changed text.
        if (label) label->text += ' ';
        if (i == kTopTargetAchievement) KestrowAPI::UnlockAchievementAt(kTopTargetAchievement);
    }
}

void UICanvasManager::GameplayManager_OnRaceFinished(const RaceResult& result) {
    SetShown(gameOverPanel, true);
    SetShown(gamePlayPanel, false);
    // Drawn anew for each finished race, and the button is hidden again when the draw misses.
    if (engine::SceneObject* offer = rewardedAdButton.Get()) offer->SetActive(engine::Random::Int(0, 4) == kRewardedOfferDraw);

    // Left as a bare number, unlike the lines below it: a label that CountAnimation counts up must
    // hold a number to serve as its goal.
    SetText(totalAwardText, NumberText::Whole(result.coinsEarned));
    // NumberText takes a float, which holds whole numbers exactly only up to 16,777,216; larger
    // scores may show rounded last digits.
    SetText(bestScore1, "1st High Score: " + NumberText::Plain(static_cast<float>(result.topScores[0])));
    SetText(bestScore2, "2nd High Score: " + NumberText::Plain(static_cast<float>(result.topScores[1])));
    SetText(bestScore3, "3rd High Score: " + NumberText::Plain(static_cast<float>(result.topScores[2])));

    // Stars add up: a result of 2 shows the first two and explicitly hides the third, so nothing
    // carries over from an earlier result.
    SetShown(star1, result.stars >= 1);
    SetShown(star2, result.stars >= 2);
    SetShown(star3, result.stars >= 3);
    SetText(totalBonusText,
            result.stars > 0 ? "Time Bonus: " + NumberText::Plain(result.starTarget) : "No Time Bonus!");

    // Every text is set: the slide-ins start and the count-up labels take their goals.
    if (engine::SceneObject* panel = gameOverPanel.Get()) {
        panel->SendMessage("Animate");
        panel->SendMessage("GetNumber");
    }
}

}  // namespace game
