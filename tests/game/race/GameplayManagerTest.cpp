/*
 * Drives GameplayManager through whole races, from spawn and countdown to finish, replay, restart
 * and quit, and checks what it stores, announces and logs. A test usually builds the scene with
 * Track or StartedTrack, steps frames so that the car spawns and the race starts, plants the run's
 * points with SetRun and calls FinishRace. The fixture's event connections collect what was
 * raised, and the save is read both through PreferenceStore and directly in the shared memory
 * contents. Table-driven cases reload the track, clear the save and empty the collected events
 * they count before each pass.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioListener.h"
#include "engine/core/KeyframeAnimation.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/InputSimulator.h"
#include "engine/input/InputSystem.h"
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/prefs/PreferenceBackend.h"
#include "game/shared/InfoDisplayer.h"
#include "game/profile/Base64.h"
#include "game/profile/KestrowAPI.h"
#include "game/profile/PreferenceStoreX.h"
#include "game/profile/StoredKeys.h"
#include "game/race/Waypoint.h"
#include "game/race/WaypointManager.h"
#include "kits/vehicle/PlayerCamera.h"
#include "kits/vehicle/RunRecorder.h"
#include "kits/vehicle/VehicleSpawner.h"
#include "tests/game/race/support/RaceFixture.h"

namespace {

using engine::PreferenceStore;
using engine::Vec3;
using game::GameplayManager;
using game::PlayerManager;
using game::PreferenceStoreX;
using testing_support::RaceFixture;

// The arguments of OnRaceFinished in the order the event passes them. The initializer in the
// fixture's handler is positional, so reordering these fields would silently swap values of the
// same type.
struct Finish {
    float playerScore, playerCoins, target1, target2, target3, best1, best2, best3;
};

class GameplayManagerTest : public RaceFixture {
protected:
    // The connections are made before a test body runs, so the spawn and start events of the first
    // frames are caught too. Two handlers also append to one shared list, which is how the tests
    // can check the order of different events.
    GameplayManagerTest() {
        settledConnection = GameplayManager::OnRaceSettled.Connect([this](const game::RaceResult& result) {
            settled.push_back(result);
            announced.push_back("settled");
        });
        finishedConnection = GameplayManager::OnRaceFinished.Connect(
            [this](float score, float coins, float t1, float t2, float t3, float b1, float b2, float b3) {
                finishes.push_back({score, coins, t1, t2, t3, b1, b2, b3});
                announced.push_back("finished");
            });
        // Only the address is kept. A test that loads the track again must clear this list first,
        // because Scoring expects exactly one spawn and would otherwise pick the player of the
        // earlier scene.
        spawnedConnection = GameplayManager::OnPlayerSpawned.Connect([this](PlayerManager& p) { spawned.push_back(&p); });
        startedConnection = GameplayManager::OnRaceStarted.Connect([this] { startFrames.push_back(engine::Time::FrameCount()); });
        pausedConnection = GameplayManager::OnRacePaused.Connect([this](bool state) { pauses.push_back(state); });
    }

    /// The track's race controller with one start place, and the camera and recorder a track scene has.
    GameplayManager& Track(float countDown = 0.0f) {
        // The start place is off the origin and turned by 90 degrees, so a car left at the default
        // position or rotation cannot pass the spawn test.
        engine::SceneObject& start = Create("Start 0");
        start.SetPosition({10.0f, 0.5f, -4.0f});
        start.SetRotation(glm::angleAxis(glm::radians(90.0f), engine::kUp));
        camera = &Create("Main Camera").AddComponent<vehicle::PlayerCamera>();
        camera->Object().SetPosition({0.0f, 3.0f, -8.0f});
        recorder = &Create("Recorder").AddComponent<vehicle::RunRecorder>();
        auto& race = Create("Race").AddComponent<GameplayManager>();
        // The caller can still change the returned component's fields before stepping a frame: the
        // tests set the speed limit, target time, night flag, recording flag and intro rig this
        // way, and the race takes them up when it first runs.
        race.countDown = countDown;
        race.spawnPoint.emplace_back(&start);
        return race;
    }

    /// Steps until the race runs (the countdown is 0 unless a test says otherwise).
    GameplayManager& StartedTrack() {
        GameplayManager& race = Track();
        // Two frames are the least a race needs with no countdown: the car spawns in the first and
        // the race starts in the second.
        StepFrames(2);
        EXPECT_TRUE(race.raceStarted);
        return race;
    }

    /// The track scene's message pop-up, with its three panels hidden.
    game::InfoDisplayer& Popup() {
        engine::SceneObject& canvas = Create("Popup");
        auto& popup = canvas.AddComponent<game::InfoDisplayer>();
        // The element type must be the same for the three entries of the braced list; each name
        // decays to a plain character pointer, so names of different lengths still fit. The
        // bindings copy the pointers, and the writes through them fill the popup's own fields.
        for (auto [panel, label, name] : {std::tuple{&popup.notEnoughMoney, &popup.notEnoughMoneyDescText, "NotEnoughMoney"},
                                          std::tuple{&popup.reward, &popup.rewardDescText, "Reward"},
                                          std::tuple{&popup.info, &popup.infoDescText, "Info"}}) {
            engine::SceneObject& object = canvas.CreateChild(name);
            *label = &object.CreateChild("Text").AddComponent<engine::TextLabel>();
            // Hidden at first, so a test that finds a panel active knows that the race raised the
            // message.
            object.SetActive(false);
            *panel = &object;
        }
        return popup;
    }

    // Call it only after the frame that spawns the car. The size check reports a missing or a
    // second spawn, and at() throws on an empty list instead of reading past it.
    PlayerManager& Scoring() {
        EXPECT_EQ(spawned.size(), 1u);
        return *spawned.at(0);
    }

    /// Points of the run as the finish will find them; the timer stays full so no frame banks them first.
    void SetRun(float banked, float combo, int coins) {
        // A finish scores banked plus combo and earns the coins plus a tenth of the combo. With
        // 4000, 350 and 400 that is a score of 4350 and 400 + 35 = 435 coins.
        PlayerManager& p = Scoring();
        p.totalDriftPoints = banked;
        p.currentDriftPoints = combo;
        p.currentCoins = coins;
        p.driftingTime = 4.5f;
    }

    std::vector<game::RaceResult> settled;
    std::vector<Finish> finishes;  ///< the same finishes, as the eight-number event gives them
    std::vector<std::string> announced;  ///< the finish events and the refused save's, in the order raised
    std::vector<PlayerManager*> spawned;
    std::vector<std::int64_t> startFrames;
    std::vector<bool> pauses;
    vehicle::PlayerCamera* camera = nullptr;
    vehicle::RunRecorder* recorder = nullptr;

private:
    // Declared last, so they are destroyed first, before the lists and pointers above that their
    // handlers write to.
    engine::Connection settledConnection, finishedConnection, spawnedConnection, startedConnection, pausedConnection;
};

TEST_F(GameplayManagerTest, CreationEndsACarriedOverPauseAndTakesTheDefaultLimit) {
    // The state a player leaves behind by quitting a paused race: time stopped and sound paused.
    // Both are global, so a new race has to reset them itself.
    engine::Time::SetScale(0.0f);
    engine::AudioListener::SetPaused(true);
    PreferenceStore::SetFloat("MasterVolume", 0.4f);
    GameplayManager& race = Track();
    // Set after the component was added but before its first frame; the expectations below show
    // that the default limit and the clock are taken from these values, not from the ones present
    // at construction.
    race.speedLimit = 55.0f;
    race.targetTime = 80.0f;
    StepFrames(1);
    EXPECT_EQ(engine::Time::Scale(), 1.0f);
    EXPECT_FALSE(engine::AudioListener::Paused());
    EXPECT_FLOAT_EQ(race.defSpeedLimit, 55.0f);
    EXPECT_FLOAT_EQ(race.timer, 80.0f);
    EXPECT_FLOAT_EQ(engine::AudioListener::Volume(), 0.4f);
    EXPECT_EQ(GameplayManager::Instance(), &race);
}

TEST_F(GameplayManagerTest, OfflineSpawnPutsTheCatalogueCarOnStartPlaceZeroUntilTheStart) {
    GameplayManager& race = Track();
    race.isNight = true;
    StepFrames(1);  // before the first frame: spawn, then the race waits for the next frame

    ASSERT_EQ(spawned.size(), 1u);
    vehicle::VehicleController* car = race.currentPlayerCar.Get();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(&spawned[0]->Object(), &car->Object());
    EXPECT_EQ(car->Object().Name(), "TestCar");
    EXPECT_TRUE(car->Object().HasTag("Player"));
    EXPECT_LT(glm::distance(car->Object().Position(), Vec3(10.0f, 0.5f, -4.0f)), 1e-5f);
    // A quaternion and its negation describe the same rotation, so the dot product may be 1 or -1
    // for equal rotations; its absolute value is compared.
    EXPECT_GT(std::fabs(glm::dot(car->Object().Rotation(), race.spawnPoint[0]->Rotation())), 0.9999f);
    EXPECT_TRUE(car->lowBeamHeadlightsOn);
    // Between spawn and start the car exists but must not move: no control and no running engine.
    // The next frame turns both on, starts the recorder and raises OnRaceStarted once.
    EXPECT_FALSE(car->canControl);
    EXPECT_FALSE(car->engineRunning);
    EXPECT_FALSE(race.raceStarted);
    EXPECT_TRUE(engine::Log::Contains("Spawning player"));
    EXPECT_TRUE(engine::Log::Contains("Race Started"));

    StepFrames(1);
    EXPECT_TRUE(race.raceStarted);
    EXPECT_TRUE(car->canControl);
    EXPECT_TRUE(car->engineRunning);
    EXPECT_EQ(vehicle::VehicleSpawner::PlayerVehicle(), car);
    EXPECT_EQ(recorder->Mode(), vehicle::RecorderMode::Record);
    EXPECT_EQ(startFrames.size(), 1u);
}

// The player's tuning reaches the spawned car once: a damaged stored value is reported once, not once per pass.
TEST_F(GameplayManagerTest, StoredTuningIsAppliedOnceAndABadValueWarnsOnce) {
    // One bad and one good value: 5000 lies outside the accepted 1..600 and is ignored with a
    // warning, while the brake torque of 1234 must still arrive. A bad field must not stop the
    // others.
    PreferenceStore::SetFloat(vehicle::VehicleSpawner::TuningKey("TestCar", "TopSpeed"), 5000.0f);
    PreferenceStore::SetFloat(vehicle::VehicleSpawner::TuningKey("TestCar", "BrakeTorque"), 1234.0f);
    GameplayManager& race = StartedTrack();
    ASSERT_NE(race.currentPlayerCar.Get(), nullptr);
    EXPECT_FLOAT_EQ(race.currentPlayerCar->brakeTorque, 1234.0f);
    std::vector<std::string> tuningWarnings;
    // Other warnings may be logged as well, so only those that name this car's tuning are
    // compared. Applying the tuning a second time would add a second copy of the line.
    for (const std::string& warning : engine::Log::Messages(engine::LogLevel::Warning))
        if (warning.find("TestCar.Tuning") != std::string::npos) tuningWarnings.push_back(warning);
    EXPECT_EQ(tuningWarnings, std::vector<std::string>{"Ignoring stored TestCar.Tuning.TopSpeed: 5000 is outside 1..600"});
}

TEST_F(GameplayManagerTest, FinishStoresTotalHistoryBestScoreAndPaysTheCoins) {
    // The total and the history are seeded but "BestScore" is not. The finish must therefore work
    // out the best from the history, 5000, and raise the event even though this race scored only
    // 4350.
    PreferenceStore::SetInt("TotalPoints", 10000);
    PreferenceStoreX::SetIntArray("BestScores", std::vector<std::int32_t>{3000, 5000});
    std::vector<int> coinChanges;
    std::vector<int> trackBestSeenByCoins;  // the coins are told once the whole finish is stored
    GameplayManager& race = StartedTrack();
    // The build index names the track's own best-score key, so it is read from the scene the race
    // runs in. The key with the next index stands for another track and must keep its 9000.
    const int track = engine::Runtime::Current().ActiveScene().BuildIndex();
    engine::Connection coinsConnection = game::KestrowAPI::OnPlayerCoinsChanged.Connect([&](int c) {
        coinChanges.push_back(c);
        // Reads the track's best at the moment the coins are announced. If the event came before
        // that write, this would collect the old 4000 instead of 4350.
        trackBestSeenByCoins.push_back(PreferenceStore::GetInt(game::keys::TrackBest(track).name));
    });
    std::vector<int> bestRaised;
    engine::Connection bestConnection =
        GameplayManager::OnBestScoreRaised.Connect([&](int best) { bestRaised.push_back(best); });
    PreferenceStore::SetInt(game::keys::TrackBest(track).name, 4000);  // beaten by this race
    PreferenceStore::SetInt(game::keys::TrackBest(track + 1).name, 9000);  // another track's, kept
    SetRun(4000.0f, 350.0f, 400);

    race.FinishRace();

    EXPECT_EQ(PreferenceStore::GetInt("TotalPoints"), 14350);
    EXPECT_EQ(PreferenceStore::GetInt("Currency"), 435);
    EXPECT_EQ(coinChanges, (std::vector<int>{435}));
    EXPECT_EQ(trackBestSeenByCoins, (std::vector<int>{4350}));
    // The stored history keeps the order in which races were run, with the new score last. Sorting
    // happens only for the results, which show 5000, 4350, 3000.
    EXPECT_EQ(PreferenceStoreX::GetIntArray("BestScores"), (std::vector<std::int32_t>{3000, 5000, 4350}));
    EXPECT_EQ(PreferenceStore::GetInt("BestScore"), 5000);
    EXPECT_EQ(bestRaised, std::vector<int>{5000}) << "the stored best went from none to the history's best";
    EXPECT_EQ(PreferenceStore::GetInt(game::keys::TrackBest(track).name), 4350);
    EXPECT_EQ(PreferenceStore::GetInt(game::keys::TrackBest(track + 1).name), 9000);
    ASSERT_EQ(finishes.size(), 1u);
    const Finish& f = finishes[0];
    // The eight numbers are whole and small enough for a float to hold exactly, so they can be
    // compared for equality.
    EXPECT_EQ(std::vector<float>({f.playerScore, f.playerCoins, f.target1, f.target2, f.target3, f.best1, f.best2, f.best3}),
              std::vector<float>({4350, 435, 2500, 5000, 10000, 5000, 4350, 3000}));
    ASSERT_EQ(settled.size(), 1u);
    const game::RaceResult& result = settled[0];
    EXPECT_EQ(std::vector<float>({result.score, result.coinsEarned, result.targets.targetScore1,
                                  result.targets.targetScore2, result.targets.targetScore3}),
              std::vector<float>({4350, 435, 2500, 5000, 10000}));
    EXPECT_EQ(result.topScores, (std::array<std::int32_t, 3>{5000, 4350, 3000}));
    // 4350 reaches the first target of 2500 but not the second of 5000, hence one star.
    EXPECT_EQ(result.stars, 1);
    // The result structure is announced before the eight-number event. Listeners on both see the
    // same race, in this order.
    EXPECT_EQ(announced, (std::vector<std::string>{"settled", "finished"}));
    EXPECT_EQ(race.bestScore, (std::vector<std::int32_t>{5000, 4350, 3000}));

    PlayerManager& p = Scoring();
    // After the finish the run is closed: no more scoring, an empty combo, no control of the car,
    // a fixed camera and an idle recorder. Points gained while the car rolls on would belong to no
    // race.
    EXPECT_FALSE(p.canScore);
    EXPECT_EQ(p.currentDriftPoints, 0.0f);
    EXPECT_FALSE(race.currentPlayerCar->canControl);
    EXPECT_FALSE(race.raceStarted);
    EXPECT_EQ(camera->mode, vehicle::CameraMode::Fixed);
    EXPECT_EQ(recorder->Mode(), vehicle::RecorderMode::Idle);
    EXPECT_TRUE(engine::Log::Contains("Race Completed"));
    // What the save file itself holds, not only what reads show.
    EXPECT_EQ(std::get<std::int32_t>(prefs.contents->entries.at("Currency")), 435);
}

// One finish with its expected roundings. The score goes to the total, the history and the event,
// and the three treat fractions differently, so each has its own expected field.
struct RoundingCase {
    const char* what;
    float banked;
    float combo;
    int coins;
    std::vector<std::int32_t> history;  ///< stored before the race
    int totalAfter;                      ///< "TotalPoints", stored 1000 before
    std::int32_t historyEntry;          ///< appended to "BestScores"
    int paid;
    float eventScore, eventCoins;
    float best1, best2, best3;
};

// The history rounds up, the total rounds to nearest with halves to even, and the payout drops the
// fraction. So 2.5 points add 2 to the total but enter the history as 3, while 3.5 gives 4 in
// both. A combo of 37 with 12 coins earns 12 + 3.7 = 15.7 and pays 15, and the events keep the
// unrounded numbers.
const RoundingCase kRoundingCases[] = {
    {.what = "a score of 1234.2 enters the history rounded up and the total rounded",
     .banked = 1234.2f, .combo = 0, .coins = 0, .history = {},
     .totalAfter = 2234, .historyEntry = 1235, .paid = 0,
     .eventScore = 1234.2f, .eventCoins = 0, .best1 = 1235, .best2 = 0, .best3 = 0},
    {.what = "15.7 coins earned pay 15; the event carries 15.7",
     .banked = 0, .combo = 37, .coins = 12, .history = {},
     .totalAfter = 1037, .historyEntry = 37, .paid = 15,
     .eventScore = 37, .eventCoins = 15.7f, .best1 = 37, .best2 = 0, .best3 = 0},
    {.what = "a half point rounds the total to even, down",
     .banked = 2.5f, .combo = 0, .coins = 0, .history = {},
     .totalAfter = 1002, .historyEntry = 3, .paid = 0,
     .eventScore = 2.5f, .eventCoins = 0, .best1 = 3, .best2 = 0, .best3 = 0},
    {.what = "and up",
     .banked = 3.5f, .combo = 0, .coins = 0, .history = {},
     .totalAfter = 1004, .historyEntry = 4, .paid = 0,
     .eventScore = 3.5f, .eventCoins = 0, .best1 = 4, .best2 = 0, .best3 = 0},
    {.what = "one earlier race fills two slots",
     .banked = 100, .combo = 0, .coins = 3, .history = {7000},
     .totalAfter = 1100, .historyEntry = 100, .paid = 3,
     .eventScore = 100, .eventCoins = 3, .best1 = 7000, .best2 = 100, .best3 = 0},
    {.what = "the three highest of many, in order",
     .banked = 6000, .combo = 0, .coins = 0, .history = {100, 9000, 50, 8000},
     .totalAfter = 7000, .historyEntry = 6000, .paid = 0,
     .eventScore = 6000, .eventCoins = 0, .best1 = 9000, .best2 = 8000, .best3 = 6000},
    {.what = "a scoreless race still counts",
     .banked = 0, .combo = 0, .coins = 0, .history = {},
     .totalAfter = 1000, .historyEntry = 0, .paid = 0,
     .eventScore = 0, .eventCoins = 0, .best1 = 0, .best2 = 0, .best3 = 0},
};

TEST_F(GameplayManagerTest, FinishRoundsEachValueItsOwnWay) {
    for (const RoundingCase& c : kRoundingCases) {
        SCOPED_TRACE(c.what);
        finishes.clear();
        // The earlier pass's player would make Scoring count two spawns, so the list is emptied
        // before the track is loaded again.
        spawned.clear();
        LoadTrack();
        ClearSave();
        PreferenceStore::SetInt("TotalPoints", 1000);
        // An empty history means that the key is left out altogether, as in a fresh save, not that
        // an empty array is stored.
        if (!c.history.empty()) PreferenceStoreX::SetIntArray("BestScores", c.history);
        GameplayManager& race = StartedTrack();
        SetRun(c.banked, c.combo, c.coins);
        race.FinishRace();

        EXPECT_EQ(PreferenceStore::GetInt("TotalPoints"), c.totalAfter);
        EXPECT_EQ(PreferenceStore::GetInt("Currency"), c.paid);
        std::vector<std::int32_t> history = c.history;
        history.push_back(c.historyEntry);
        EXPECT_EQ(PreferenceStoreX::GetIntArray("BestScores"), history);
        // The stored best must equal the first of the three results, since both are the highest
        // score of the same history.
        EXPECT_EQ(PreferenceStore::GetInt("BestScore"), static_cast<int>(c.best1));
        ASSERT_EQ(finishes.size(), 1u);
        // Score and coins can carry fractions such as 15.7 that a float holds only nearly, so
        // these two allow rounding error. The best scores are whole numbers and are compared
        // exactly.
        EXPECT_FLOAT_EQ(finishes[0].playerScore, c.eventScore);
        EXPECT_FLOAT_EQ(finishes[0].playerCoins, c.eventCoins);
        EXPECT_EQ(finishes[0].best1, c.best1);
        EXPECT_EQ(finishes[0].best2, c.best2);
        EXPECT_EQ(finishes[0].best3, c.best3);
    }
}

/// A value the save file holds in a form the game cannot (the words the file gives for it), under a key; it reads
/// as `nearest` when there is one and as absent otherwise.
struct DamagedCell {
    // The key and the words for its content also form the expected record: a value kept aside is
    // compared as "key: found".
    const char* key;
    const char* found;
    std::optional<std::int32_t> nearest;
};

// The common race scores 1030.4: it adds 1030 to the total, enters the history as 1031 and earns
// 99 + 2 = 101 coins. Rows differ in what was stored before. The defaults let a row leave out the
// damaged cell and the values kept aside, but designated initializers must still follow the order
// of the fields.
struct StoredValuesCase {
    const char* what;
    std::function<void()> store;  ///< what the save holds before a race of 1010.4 points, 20 combo and 99 coins
    std::optional<DamagedCell> cell = {};  ///< and a damaged cell the store loads from it
    int totalAfter;
    int currencyAfter;
    std::vector<std::int32_t> historyAfter;
    int bestAfter;
    float best1, best2, best3;  ///< as the results show them
    std::vector<std::string> keptAside = {};  ///< "key: what it held", of the values kept aside before the writes
};

// Values a long career, an edited save or a damaged one can hold, and what one finish makes of them.
const StoredValuesCase kStoredValuesCases[] = {
    {.what = "a lifetime total a float cannot hold adds exactly",
     .store = [] { PreferenceStore::SetInt("TotalPoints", 123456789); },
     .totalAfter = 123457819, .currencyAfter = 101, .historyAfter = {1031}, .bestAfter = 1031,
     .best1 = 1031, .best2 = 0, .best3 = 0},
    {.what = "a total at the top of the range stays there",
     .store = [] { PreferenceStore::SetInt("TotalPoints", 2147483000); },
     .totalAfter = 2147483647, .currencyAfter = 101, .historyAfter = {1031}, .bestAfter = 1031,
     .best1 = 1031, .best2 = 0, .best3 = 0},
    {.what = "coins at the top of the range stay there",
     .store = [] { PreferenceStore::SetInt("Currency", 2147483600); },
     .totalAfter = 1030, .currencyAfter = 2147483647, .historyAfter = {1031}, .bestAfter = 1031,
     .best1 = 1031, .best2 = 0, .best3 = 0},
    {.what = "an unreadable history is kept aside, replaced, and keeps the stored best score",
     .store = [] {
         // Text that cannot be decoded leaves no history to add to. The stored best of 5000 is put
         // in first and the new 1031 after it, so replacing the history does not lower the best
         // score.
         PreferenceStore::SetString("BestScores", "not Base64!");
         PreferenceStore::SetInt("BestScore", 5000);
     },
     .totalAfter = 1030, .currencyAfter = 101, .historyAfter = {5000, 1031}, .bestAfter = 5000,
     .best1 = 5000, .best2 = 1031, .best3 = 0, .keptAside = {"BestScores: a value that is not an encoded array"}},
    {.what = "a history of another kind is kept aside, replaced, and keeps the stored best score",
     .store = [] {
         // The text decodes properly but holds a color, so the check has to look at the kind of
         // the array and not only at the encoding.
         PreferenceStoreX::SetColor("BestScores", engine::Color{1, 2, 3, 4});
         PreferenceStore::SetInt("BestScore", 5000);
     },
     .totalAfter = 1030, .currencyAfter = 101, .historyAfter = {5000, 1031}, .bestAfter = 5000,
     .best1 = 5000, .best2 = 1031, .best3 = 0, .keptAside = {"BestScores: an array of another kind than Int32"}},
    {.what = "a history stored as a number is kept aside, replaced, and keeps the stored best score",
     .store = [] {
         // Here the best that is carried over, 800, is lower than the new score. It still enters
         // the history before 1031, and then the best rises to 1031, so this row also expects the
         // best-score event.
         PreferenceStore::SetInt("BestScores", 7);
         PreferenceStore::SetInt("BestScore", 800);
     },
     .totalAfter = 1030, .currencyAfter = 101, .historyAfter = {800, 1031}, .bestAfter = 1031,
     .best1 = 1031, .best2 = 800, .best3 = 0, .keptAside = {"BestScores: the int 7"}},
    {.what = "an intact history that holds the best score is only added to",
     .store = [] {
         // The stored best is already in this history, so it must not be inserted again: 5000
         // appears once, followed by 300 and the new 1031.
         PreferenceStoreX::SetIntArray("BestScores", std::vector<std::int32_t>{5000, 300});
         PreferenceStore::SetInt("BestScore", 5000);
     },
     .totalAfter = 1030, .currencyAfter = 101, .historyAfter = {5000, 300, 1031}, .bestAfter = 5000,
     .best1 = 5000, .best2 = 1031, .best3 = 300},
    {.what = "a best score stored as a text holding a whole number is that score",
     .store = [] { PreferenceStore::SetString("BestScore", "5000"); },
     .totalAfter = 1030, .currencyAfter = 101, .historyAfter = {5000, 1031}, .bestAfter = 5000,
     .best1 = 5000, .best2 = 1031, .best3 = 0},
    // Coins another version or an edit left in another form: what reads without loss is paid onto; the rest is
    // kept aside before the finish's write. The memory save stands for the cells it cannot hold (a 64-bit integer,
    // NULL, a blob) with what the save file reports of them; SqliteSaveTest reads the real cells.
    {.what = "coins stored as a whole float are those coins",
     .store = [] { PreferenceStore::SetFloat("Currency", 5000.0f); },
     .totalAfter = 1030, .currencyAfter = 5101, .historyAfter = {1031}, .bestAfter = 1031,
     .best1 = 1031, .best2 = 0, .best3 = 0},
    {.what = "coins stored as a text holding a whole number are those coins",
     .store = [] { PreferenceStore::SetString("Currency", "5000"); },
     .totalAfter = 1030, .currencyAfter = 5101, .historyAfter = {1031}, .bestAfter = 1031,
     .best1 = 1031, .best2 = 0, .best3 = 0},
    {.what = "coins stored as a fraction are kept aside",
     .store = [] { PreferenceStore::SetFloat("Currency", 5000.5f); },
     .totalAfter = 1030, .currencyAfter = 101, .historyAfter = {1031}, .bestAfter = 1031,
     .best1 = 1031, .best2 = 0, .best3 = 0, .keptAside = {"Currency: the float 5000.5"}},
    {.what = "coins beyond 32 bits read as the most there can be and the stored integer is kept aside",
     .store = [] {}, .cell = DamagedCell{"Currency", "the integer 2147483648, beyond the 32 bits of an int", INT32_MAX},
     .totalAfter = 1030, .currencyAfter = 2147483647, .historyAfter = {1031}, .bestAfter = 1031,
     .best1 = 1031, .best2 = 0, .best3 = 0,
     .keptAside = {"Currency: the integer 2147483648, beyond the 32 bits of an int"}},
    {.what = "coins stored as NULL are none, and the NULL is kept aside",
     .store = [] {}, .cell = DamagedCell{"Currency", "NULL", std::nullopt},
     .totalAfter = 1030, .currencyAfter = 101, .historyAfter = {1031}, .bestAfter = 1031,
     .best1 = 1031, .best2 = 0, .best3 = 0, .keptAside = {"Currency: NULL"}},
    {.what = "coins stored as a blob are none, and the blob is kept aside",
     .store = [] {}, .cell = DamagedCell{"Currency", "a blob of 2 bytes", std::nullopt},
     .totalAfter = 1030, .currencyAfter = 101, .historyAfter = {1031}, .bestAfter = 1031,
     .best1 = 1031, .best2 = 0, .best3 = 0, .keptAside = {"Currency: a blob of 2 bytes"}},
};

TEST_F(GameplayManagerTest, FinishOverStoredValuesNeverLosesPointsOrLowersTheBestScore) {
    for (const StoredValuesCase& c : kStoredValuesCases) {
        SCOPED_TRACE(c.what);
        finishes.clear();
        spawned.clear();
        LoadTrack();
        ClearSave();
        c.store();
        if (c.cell) {
            // The entry is what a read of the damaged cell gives: the nearest int when there is
            // one. Without it the key stays absent, and the balance starts from 0.
            if (c.cell->nearest) prefs.contents->entries.insert_or_assign(c.cell->key, *c.cell->nearest);
            prefs.contents->damaged.insert_or_assign(c.cell->key, c.cell->found);
            // The contents were changed behind the store's back. Giving it a new backend on the
            // same contents makes it load them again, now with the damaged cell.
            PreferenceStore::UseBackend(std::make_unique<engine::MemoryPreferenceBackend>(prefs.contents));
        }
        GameplayManager& race = StartedTrack();
        SetRun(1010.4f, 20.0f, 99);
        // Read before the finish and through the store, so a best kept as text counts as its
        // number. It decides below whether an event is due: 5000 staying 5000 must be silent, 800
        // becoming 1031 must not.
        const std::int32_t bestBefore = PreferenceStore::GetInt("BestScore");
        std::vector<int> bestRaised;
        engine::Connection best = GameplayManager::OnBestScoreRaised.Connect([&](int b) { bestRaised.push_back(b); });
        race.FinishRace();
        // The leaderboard hears of the finish only when the stored best went up.
        EXPECT_EQ(bestRaised, c.bestAfter > bestBefore ? std::vector<int>{c.bestAfter} : std::vector<int>{});

        EXPECT_EQ(PreferenceStore::GetInt("TotalPoints"), c.totalAfter);
        EXPECT_EQ(PreferenceStore::GetInt("Currency"), c.currencyAfter);
        EXPECT_EQ(PreferenceStoreX::GetIntArray("BestScores"), c.historyAfter);
        EXPECT_EQ(PreferenceStore::GetInt("BestScore"), c.bestAfter);
        ASSERT_EQ(finishes.size(), 1u);
        EXPECT_EQ(finishes[0].best1, c.best1);
        EXPECT_EQ(finishes[0].best2, c.best2);
        EXPECT_EQ(finishes[0].best3, c.best3);
        std::vector<std::string> keptAside;
        // The damaged value is recorded under its key with the words for what was found. Rows that
        // read without loss, such as a whole float or a numeric text, expect an empty list here.
        for (const auto& kept : prefs.contents->aside) keptAside.push_back(kept.key + ": " + kept.found);
        EXPECT_EQ(keptAside, c.keptAside);
    }
}

// A second game process on the same save finishes its race after this one loaded the save: both finishes count.
TEST_F(GameplayManagerTest, AFinishAddsToWhatAnotherProcessStoredMeanwhile) {
    PreferenceStore::SetInt("TotalPoints", 1000);
    PreferenceStore::SetInt("Currency", 10);
    PreferenceStoreX::SetIntArray("BestScores", std::vector<std::int32_t>{700});
    PreferenceStore::SetInt("BestScore", 700);
    GameplayManager& race = StartedTrack();
    // This run is worth 400 points and 40 coins. Added to the values loaded at the start it would
    // give 1400 and 50, which would wipe out the other process's finish; added to what is stored
    // by then it gives 3400 and 250.
    SetRun(400.0f, 0.0f, 40);

    // The other process: its own connection to the same save, finishing a race of 2000 points and 200 coins.
    engine::MemoryPreferenceBackend other(prefs.contents);
    // The other finish is written as one batch, so its four values become visible together, as a
    // real finish stores them.
    ASSERT_TRUE(other.Begin());
    ASSERT_TRUE(other.Write("TotalPoints", std::int32_t{3000}));
    ASSERT_TRUE(other.Write("Currency", std::int32_t{210}));
    // Written in the stored array encoding, since the raw backend takes only the finished text.
    // The history read after this process's finish shows it held 700 and 2000, to which 400 is
    // appended.
    ASSERT_TRUE(other.Write("BestScores", game::Base64::Encode(std::vector<std::uint8_t>{1, 0xbc, 2, 0, 0, 0xd0, 7, 0, 0})));
    ASSERT_TRUE(other.Write("BestScore", std::int32_t{2000}));
    ASSERT_TRUE(other.Commit());

    race.FinishRace();
    // Looks into the shared contents themselves, because a read through the store could show a
    // value that never reached the save.
    EXPECT_EQ(std::get<std::int32_t>(prefs.contents->entries.at("TotalPoints")), 3400);
    EXPECT_EQ(std::get<std::int32_t>(prefs.contents->entries.at("Currency")), 250);
    EXPECT_EQ(PreferenceStoreX::GetIntArray("BestScores"), (std::vector<std::int32_t>{700, 2000, 400}));
    EXPECT_EQ(PreferenceStore::GetInt("BestScore"), 2000);
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0].best1, 2000.0f);
    EXPECT_EQ(finishes[0].best2, 700.0f);
    EXPECT_EQ(finishes[0].best3, 400.0f);
}

/// The save file's stand-in with a disk that fills up just when the batch commits.
class CommitRefusingBackend final : public engine::PreferenceBackend {
public:
    // The constructor's parameter hides the member of the same name, so both initializers copy the
    // caller's pointer. This class and the inner backend therefore act on the same contents as the
    // fixture.
    explicit CommitRefusingBackend(std::shared_ptr<engine::MemoryPreferenceBackend::Contents> contents)
        : contents(contents), inner(contents) {}
    bool refuseCommit = false;
    bool fillDiskAfterCoins = false;  ///< every write after the coins' fails, as a disk filling up would

    std::optional<Entries> LoadAll() override { return inner.LoadAll(); }
    std::vector<engine::DamagedEntry> Damaged() const override { return inner.Damaged(); }
    std::optional<std::string> KeepAside(std::string_view key, std::string_view found) override {
        return inner.KeepAside(key, found);
    }
    // The coins themselves are still written; only then does the shared flag make the inner
    // backend refuse. The finish is thus stopped halfway through its batch, with some values
    // already written, which is the state a rollback has to undo.
    bool Write(std::string_view key, const engine::PreferenceValue& value) override {
        const bool written = inner.Write(key, value);
        if (fillDiskAfterCoins && key == "Currency") contents->refuseWrites = true;
        return written;
    }
    bool Begin() override { return inner.Begin(); }
    // A refused commit must leave nothing behind, so the inner batch is rolled back before false
    // is returned. Returning false alone would leave the batch open with its new values in the
    // contents.
    bool Commit() override {
        if (!refuseCommit) return inner.Commit();
        inner.Rollback();
        return false;
    }
    void Rollback() override { inner.Rollback(); }
    bool ChangedElsewhere() override { return inner.ChangedElsewhere(); }
    // The reason that reaches the log and the player. In the other failure mode the text comes
    // from the inner backend, "writes are refused", so the test can tell the two apart.
    std::string LastError() const override { return refuseCommit ? "disk full" : inner.LastError(); }
    std::string Where() const override { return "memory"; }

private:
    std::shared_ptr<engine::MemoryPreferenceBackend::Contents> contents;
    engine::MemoryPreferenceBackend inner;
};

TEST_F(GameplayManagerTest, AFinishTheSaveRefusesStoresNoneOfItsValues) {
    // The batch can fail at two points: at the very end, when the values are written but not
    // committed, or in the middle, after the coins. Both must leave the save as it was.
    for (const bool failAtCommit : {true, false}) {
        SCOPED_TRACE(failAtCommit ? "the commit is refused" : "a write after the coins is refused");
        finishes.clear();
        announced.clear();
        spawned.clear();
        LoadTrack();
        ClearSave();
        auto backend = std::make_unique<CommitRefusingBackend>(prefs.contents);
        // The store takes ownership of the backend, so a plain pointer is kept for setting the
        // failure flags later.
        CommitRefusingBackend* save = backend.get();
        PreferenceStore::UseBackend(std::move(backend));
        PreferenceStore::SetInt("TotalPoints", 10000);
        PreferenceStore::SetInt("Currency", 50);
        PreferenceStoreX::SetIntArray("BestScores", std::vector<std::int32_t>{3000});
        PreferenceStore::SetInt("BestScore", 3000);
        // A copy and not a reference: it is compared with the live contents after the finish.
        const auto before = prefs.contents->entries;

        // The failures are armed only after the starting values are stored. Armed earlier, the
        // seeded "Currency" would itself trigger the refusal and the history would never be
        // written.
        save->refuseCommit = failAtCommit;
        save->fillDiskAfterCoins = !failAtCommit;
        // Coins that were never stored are not announced either: the garage would show a balance the save lacks.
        int coinsAnnounced = 0, bestAnnounced = 0;
        engine::Connection coins = game::KestrowAPI::OnPlayerCoinsChanged.Connect([&](int) { ++coinsAnnounced; });
        engine::Connection best = GameplayManager::OnBestScoreRaised.Connect([&](int) { ++bestAnnounced; });
        std::vector<std::string> notSaved;
        engine::Connection notSavedConnection =
            GameplayManager::OnResultsNotSaved.Connect([&](const std::string& reason) {
                notSaved.push_back(reason);
                announced.push_back("not saved");
            });
        game::InfoDisplayer& popup = Popup();
        GameplayManager& race = StartedTrack();
        SetRun(4000.0f, 0.0f, 400);
        // Drops the lines logged while the race was set up, so the message looked for below comes
        // from this finish.
        engine::Log::ClearMemory();
        race.FinishRace();

        EXPECT_EQ(prefs.contents->entries, before);  // the file: all or nothing
        // The store must also forget the values it tried to write. If it kept them, the game would
        // show 14000 points while the save holds 10000.
        EXPECT_EQ(PreferenceStore::GetInt("TotalPoints"), 10000);  // and reads agree with it
        EXPECT_EQ(PreferenceStore::GetInt("Currency"), 50);
        EXPECT_EQ(PreferenceStoreX::GetIntArray("BestScores"), (std::vector<std::int32_t>{3000}));
        EXPECT_EQ(PreferenceStore::GetInt("BestScore"), 3000);
        EXPECT_TRUE(engine::Log::Contains(std::string("The race results could not be saved; none of them were stored (") +
                                          (failAtCommit ? "disk full" : "writes are refused") + ")"))
            << testing::PrintToString(engine::Log::Messages());
        ASSERT_EQ(finishes.size(), 1u);  // the results screen still shows the race
        EXPECT_EQ(finishes[0].playerScore, 4000.0f);
        const std::string reason = failAtCommit ? "disk full" : "writes are refused";
        EXPECT_EQ(notSaved, std::vector<std::string>{reason});
        // The refusal is told first, so a listener already knows that the results are not stored
        // when the two finish events show them.
        EXPECT_EQ(announced, (std::vector<std::string>{"not saved", "settled", "finished"}));
        ASSERT_TRUE(popup.info->ActiveSelf());  // and the player is told
        EXPECT_EQ(popup.infoDescText->text, "Progress is not being saved: " + reason);
        EXPECT_EQ(coinsAnnounced, 0);
        EXPECT_EQ(bestAnnounced, 0) << "a best the save refused would reach the leaderboard";
        // The flag belongs to the contents shared with the fixture, which outlive this pass, so it
        // is lowered again.
        prefs.contents->refuseWrites = false;
    }
}

TEST_F(GameplayManagerTest, TheClockFinishesTheRaceWhenItRunsOut) {
    GameplayManager& race = Track();
    // Must be set before the first frame, when the clock is filled from it.
    race.targetTime = 2.0f;
    StepFrames(2);
    ASSERT_TRUE(race.raceStarted);
    // At 60 frames a second, 119 frames are 1.98 s of the 2 s, so the race is still on. Two more
    // frames carry the clock past its end.
    StepFrames(119);
    EXPECT_TRUE(finishes.empty());
    EXPECT_GT(race.timer, 0.0f);
    StepFrames(2);
    EXPECT_EQ(finishes.size(), 1u);
    EXPECT_FALSE(race.raceStarted);
    // The clock has run out for good; three more seconds must not finish the race a second time.
    StepSeconds(3.0);
    EXPECT_EQ(finishes.size(), 1u);
}

TEST_F(GameplayManagerTest, ARaceFinishesOnceWhicheverOfLapAndClockComesSecond) {
    for (const bool lapFirst : {true, false}) {
        SCOPED_TRACE(lapFirst ? "lap, then clock" : "clock, then lap");
        finishes.clear();
        spawned.clear();
        LoadTrack();
        ClearSave();
        GameplayManager& race = Track();
        // Five seconds are less than the six stepped below, so the clock ends the race in the one
        // order and would have ended it again in the other.
        race.targetTime = 5.0f;
        engine::SceneObject& lap = Create("Lap");
        auto& laps = lap.AddComponent<game::WaypointManager>();
        auto& checkpoint = lap.CreateChild("Checkpoint").AddComponent<game::Waypoint>();
        auto& finishLine = lap.CreateChild("Start/finish").AddComponent<game::Waypoint>();
        // The manager needs to know which waypoint closes the lap; the other one serves as the
        // checkpoint passed on the way.
        laps.startFinishWaypoint = &finishLine;
        StepFrames(2);
        SetRun(800.0f, 0.0f, 80);

        if (lapFirst) {
            laps.WaypointPassed(checkpoint);
            laps.WaypointPassed(finishLine);
            StepSeconds(6.0);  // the clock would have run out by now
        } else {
            StepSeconds(6.0);
            race.FinishRace();  // the car rolls over the line after the finish
        }
        EXPECT_EQ(finishes.size(), 1u);
        // A second finish would show in each of these: 160 coins, 1600 points and two entries in
        // the history.
        EXPECT_EQ(PreferenceStore::GetInt("Currency"), 80);
        EXPECT_EQ(PreferenceStore::GetInt("TotalPoints"), 800);
        EXPECT_EQ(PreferenceStoreX::GetIntArray("BestScores"), (std::vector<std::int32_t>{800}));
        const auto lines = engine::Log::Messages();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Race Completed"), 1);
        // The count above expects a single line, so this pass's line must be gone before the next
        // one counts.
        engine::Log::ClearMemory();
    }
}

TEST_F(GameplayManagerTest, PauseTogglesTimeScaleAndAudioAndHoldsTheClock) {
    GameplayManager& race = StartedTrack();
    race.Pause();
    EXPECT_EQ(engine::Time::Scale(), 0.0f);
    EXPECT_TRUE(engine::AudioListener::Paused());
    // With the time scale at 0 the clock subtracts nothing, so the held value is compared exactly.
    // After the second call 30 frames take off half a second.
    const float held = race.timer;
    StepFrames(30);
    EXPECT_EQ(race.timer, held);

    race.Pause();
    EXPECT_EQ(engine::Time::Scale(), 1.0f);
    EXPECT_FALSE(engine::AudioListener::Paused());
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    StepFrames(30);
    EXPECT_NEAR(race.timer, held - 0.5f, 1e-3f);
    const auto lines = engine::Log::Messages();
    // The same line is logged for pausing and for resuming, hence two.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Paused"), 2);
}

TEST_F(GameplayManagerTest, PauseKeysWorkOnlyWhileTheRaceRuns) {
    // Needed for this test alone: it feeds the simulated keys into the running frames. It is a
    // local, so it goes away when the test ends.
    engine::InputSystem input{runtime, engine::InputMap::Defaults()};
    const auto tapThenStep = [&](engine::Key key) {
        // The tap has to come before the step, so that the next frame is the one that sees the
        // key.
        engine::InputSimulator::KeyTap(key);
        StepFrames(1);
    };
    // One second of countdown gives room to press both keys before the start. The 60 frames
    // further down then carry the race past it.
    GameplayManager& race = Track(1.0f);
    StepFrames(1);
    tapThenStep(engine::Key::P);  // countdown
    tapThenStep(engine::Key::Escape);
    EXPECT_TRUE(pauses.empty());
    StepFrames(60);
    ASSERT_TRUE(race.raceStarted);

    tapThenStep(engine::Key::P);
    EXPECT_EQ(pauses, (std::vector<bool>{true}));
    StepFrames(3);
    tapThenStep(engine::Key::Escape);  // the clock is held, but the keys still unpause
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    // Space is bound to no pause action, so the count stays at two.
    tapThenStep(engine::Key::Space);
    EXPECT_EQ(pauses.size(), 2u);

    // Once finished, the race ignores both keys. Otherwise a player could stop the time on the
    // results screen.
    race.FinishRace();
    tapThenStep(engine::Key::P);
    tapThenStep(engine::Key::Escape);
    EXPECT_EQ(pauses.size(), 2u);
    EXPECT_EQ(engine::Time::Scale(), 1.0f);
}

TEST_F(GameplayManagerTest, TheCameraRidesTheIntroRigForTheScenesCountdownEvenWhenSkipped) {
    // Frames are counted from 1, the frame of the spawn. Two seconds are 120 frames, so the
    // countdown ends at 121, and the animation stops 180 frames after the start: 301 normally, 182
    // when the race starts at frame 2. The camera's release follows the scene's countdown in both
    // rows.
    struct Case {
        const char* what;
        bool skipIntro;
        int raceStarts;       ///< frame of OnRaceStarted; frame 1 spawns the car
        int cameraReleased;   ///< first frame the camera is off the rig: after the scene's 2 s either way
        int animationStops;   ///< 3 s after the start
    } cases[] = {
        {"the 2 s countdown runs", false, 121, 121, 301},
        {"skipped: the race starts one frame after the spawn", true, 2, 121, 182},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startFrames.clear();
        LoadTrack();
        ClearSave();
        // Stored before the race exists, so it is in place whenever the race asks for it.
        PreferenceStoreX::SetBool("SkipIntro", c.skipIntro);
        GameplayManager& race = Track(2.0f);
        camera->mode = vehicle::CameraMode::Fixed;  // once free it stays where the rig left it
        engine::SceneObject& rigRoot = Create("Intro rig");
        auto& flight = rigRoot.AddComponent<engine::KeyframeAnimation>();
        // The rig keeps moving for ten seconds, longer than any case needs it, so a rig that
        // stands still has been stopped by the race and has not reached its last key.
        flight.keys = {{0.0f, Vec3(0.0f), engine::IdentityRotation()}, {10.0f, Vec3(100.0f, 0.0f, 0.0f), engine::IdentityRotation()}};
        engine::SceneObject& mount = rigRoot.CreateChild("Camera mount");
        // The mount sits away from the rig's root, so a camera attached to the root instead of the
        // mount would be in the wrong place.
        mount.SetLocalPosition({0.0f, 20.0f, -30.0f});
        race.introCamera = &mount;

        // Empty until the event is seen, and then left alone, so each holds the first frame. One
        // that never happens stays empty and fails the comparison with a number.
        std::optional<int> started, released, stopped;
        Vec3 mountWhenReleased{0.0f};
        // 320 frames reach past the latest expected frame, 301.
        for (int frame = 1; frame <= 320; ++frame) {
            StepFrames(1);
            if (frame == 1) {
                // The camera is a child of the mount with no offset, so it moves with the rig
                // without being updated itself.
                EXPECT_EQ(camera->Object().Parent(), &mount);
                EXPECT_EQ(camera->Object().LocalPosition(), Vec3(0.0f));
            }
            if (!started && race.raceStarted) started = frame;
            if (!released && camera->Object().Parent() != &mount) {
                released = frame;
                // The place of the mount in the very frame of the release; a frame later the rig
                // would already have moved on.
                mountWhenReleased = mount.Position();
            }
            if (!stopped && !flight.Enabled()) stopped = frame;
        }
        EXPECT_EQ(started, c.raceStarts);
        EXPECT_EQ(startFrames.size(), 1u);
        EXPECT_EQ(released, c.cameraReleased);
        EXPECT_EQ(camera->Object().Parent(), nullptr);
        // It stays where the rig had carried it, while the rig flew on until its animation stopped.
        EXPECT_LT(glm::distance(camera->Object().Position(), mountWhenReleased), 1e-3f);
        // Shows that the rig did not stop along with the release. Even in the shorter case it
        // flies on for 61 frames, about a second.
        EXPECT_GT(mount.Position().x, mountWhenReleased.x + 1.0f);
        EXPECT_EQ(stopped, c.animationStops);
    }
}

TEST_F(GameplayManagerTest, ReplayShowsThePanelAndPlaysTheRecordingWithChangingCameras) {
    int panelSwitches = 0;
    game::RaceHooks::Current().showReplayPanel = [&] { ++panelSwitches; };
    GameplayManager& race = StartedTrack();
    // Without this second the recording would be too short for the length check after the finish.
    StepSeconds(1.0);  // something to replay
    race.FinishRace();
    EXPECT_GT(recorder->RecordedSeconds(), 0.9f);
    race.Replay();
    EXPECT_EQ(panelSwitches, 1);
    EXPECT_TRUE(camera->autoChangeCamera);
    // The first camera change may come at any moment of the range, so only its limits are checked.
    EXPECT_GE(camera->autoChangeTimer, 0.0f);
    EXPECT_LE(camera->autoChangeTimer, 10.0f);
    EXPECT_EQ(recorder->Mode(), vehicle::RecorderMode::Replay);
    EXPECT_TRUE(engine::Log::Contains("Replaying"));
}

TEST_F(GameplayManagerTest, WithoutRecordingNothingIsRecordedAndReplayOnlyLogs) {
    int panelSwitches = 0;
    game::RaceHooks::Current().showReplayPanel = [&] { ++panelSwitches; };
    GameplayManager& race = Track();
    // Turned off before the first frame, since the recorder would otherwise start together with
    // the race.
    race.record = false;
    StepFrames(2);
    EXPECT_EQ(recorder->Mode(), vehicle::RecorderMode::Idle);
    race.FinishRace();
    race.Replay();
    // The replay is asked for and logged, but with nothing recorded it must open no panel, change
    // no camera and leave the recorder idle.
    EXPECT_EQ(panelSwitches, 0);
    EXPECT_FALSE(camera->autoChangeCamera);
    EXPECT_EQ(recorder->Mode(), vehicle::RecorderMode::Idle);
    EXPECT_TRUE(engine::Log::Contains("Replaying"));
}

TEST_F(GameplayManagerTest, RestartReloadsTheTrackAndQuitGoesToTheMainMenu) {
    int interstitials = 0;
    game::RaceHooks::Current().showInterstitial = [&] { ++interstitials; };
    RegisterScene(1, "Main Menu");
    // The race controller is created by the function that builds the scene, so the reload creates
    // it again. One added from outside would be gone after the restart.
    LoadTrack([](engine::Scene& scene) { scene.CreateObject("Race").AddComponent<GameplayManager>(); });
    StepFrames(2);
    GameplayManager* first = GameplayManager::Instance();
    ASSERT_NE(first, nullptr);
    // The raw pointer must not be used once the scene is replaced. The handle can still be asked
    // whether its object lives.
    const engine::Handle<GameplayManager> firstRace(first);
    first->Pause();
    ASSERT_EQ(engine::Time::Scale(), 0.0f);

    first->Restart();
    EXPECT_EQ(interstitials, 1);
    // The scene changes with the next frame, not inside Restart, so the new instance is fetched
    // only after this step.
    StepFrames(1);
    GameplayManager* second = GameplayManager::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(firstRace.Alive());  // a new scene with a new race controller
    EXPECT_EQ(runtime.ActiveScene().BuildIndex(), kTrackIndex);
    EXPECT_EQ(engine::Time::Scale(), 1.0f);  // the new race ends the carried-over pause
    EXPECT_TRUE(engine::Log::Contains("Restarting"));

    second->Quit();
    StepFrames(1);
    EXPECT_EQ(runtime.ActiveScene().BuildIndex(), 1);
    EXPECT_TRUE(engine::Log::Contains("Quitting"));
}

TEST_F(GameplayManagerTest, ModeOutsideZeroAndOneSpawnsNoCar) {
    // Only modes 0 and 1 have a way to spawn a player. Any other stored number must end in a
    // warning and an empty car handle, even after the frames in which a race would have started.
    PreferenceStore::SetInt("SelectedMode", 3);
    GameplayManager& race = Track();
    StepFrames(3);
    EXPECT_TRUE(spawned.empty());
    EXPECT_FALSE(race.currentPlayerCar);
    EXPECT_FALSE(engine::Log::Messages(engine::LogLevel::Warning).empty());
}

}  // namespace
