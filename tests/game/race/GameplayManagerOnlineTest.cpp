/*
 * Drives GameplayManager through an online race with a scripted room in place of a network. The
 * fixture stores the mode and installs the room before a race exists; OnlineTrack then builds the
 * track, and the first frames make the race spawn its car through the room and start. The tests
 * check the start place, the skipped intro and countdown, and how pausing, restarting and quitting
 * behave when other players share the race. The last one removes the room and expects a logged
 * message and a clean finish.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioListener.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/profile/PreferenceStoreX.h"
#include "kits/vehicle/PlayerCamera.h"
#include "tests/game/race/support/RaceFixture.h"

namespace {

using engine::Vec3;
using game::GameplayManager;
using game::PlayerManager;
using testing_support::RaceFixture;

/// The room as the race sees it: this device is player `actor`; networked cars are scripted ones.
class FakeRoom final : public game::OnlineRaceService {
public:
    int actor = 2;
    // Starts as true, so reading false later proves that the race switched it off.
    bool sceneSync = true;
    std::vector<std::string> instantiated;
    int leaves = 0;
    bool leftInactive = false;

    void SetAutomaticSceneSync(bool on) override { sceneSync = on; }
    int LocalActorNumber() const override { return actor; }
    // Records the path and returns a real scene object with a scripted vehicle at the requested
    // pose, so the race can handle it like a spawned car. The scene owns the object.
    engine::SceneObject* InstantiateNetworked(const std::string& path, Vec3 position, engine::Quat rotation) override {
        instantiated.push_back(path);
        engine::SceneObject& car = engine::Runtime::Current().ActiveScene().CreateObject("Networked car");
        car.SetPose(position, rotation);
        car.AddComponent<testing_support::ScriptedVehicle>();
        return &car;
    }
    void LeaveRoom(bool becomeInactive) override {
        ++leaves;
        leftInactive = becomeInactive;
    }
    bool InRoom() const override { return true; }
};

// Installing the room hands over its ownership, so room is a borrowed pointer for reading what the
// race asked for. It must not be used once another service, or none, is installed.
class GameplayManagerOnlineTest : public RaceFixture {
protected:
    GameplayManagerOnlineTest() {
        engine::PreferenceStore::SetInt("SelectedMode", 1);
        auto installed = std::make_unique<FakeRoom>();
        room = installed.get();
        game::OnlineRaceService::Install(std::move(installed));
        spawnedConnection = GameplayManager::OnPlayerSpawned.Connect([this](PlayerManager& p) { spawned.push_back(&p); });
    }

    // Returns before any frame has run, so a test can still change the countdown or the intro
    // camera before the race starts up. The start places lie 4 units apart, which lets a position
    // tell which one was used.
    GameplayManager& OnlineTrack() {
        auto& race = Create("Race").AddComponent<GameplayManager>();
        for (int i = 0; i < 3; ++i) {
            engine::SceneObject& start = Create("Start " + std::to_string(i));
            start.SetPosition({static_cast<float>(i) * 4.0f, 0.0f, 0.0f});
            race.spawnPoint.emplace_back(&start);
        }
        managers = &Create("Online managers");
        race.onlineManagers = managers;
        return race;
    }

    FakeRoom* room = nullptr;
    engine::SceneObject* managers = nullptr;
    std::vector<PlayerManager*> spawned;
    engine::Connection spawnedConnection;
};

TEST_F(GameplayManagerOnlineTest, SpawnsTheNetworkedCarOnThePlaceOfTheLocalPlayersNumber) {
    GameplayManager& race = OnlineTrack();
    StepFrames(1);
    EXPECT_FALSE(room->sceneSync);
    EXPECT_FALSE(managers->ActiveSelf());  // shown from creation until the race starts
    EXPECT_EQ(room->instantiated, (std::vector<std::string>{"NetworkedCars/TestCar"}));
    ASSERT_TRUE(race.currentPlayerCar);
    // Player numbers count from 1 and places from 0: actor 2 gets place 1, at x = 1 * 4 = 4.
    EXPECT_EQ(race.currentPlayerCar->Object().Position(), Vec3(4.0f, 0.0f, 0.0f));
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(&spawned[0]->Object(), &race.currentPlayerCar->Object());
}

TEST_F(GameplayManagerOnlineTest, NoIntroWhateverThePreferenceAndTheCameraStaysFree) {
    // Asking for the intro, with a 5 second countdown and a rig set up, gives the race every
    // reason to wait. It must start on the second frame regardless, with the countdown at zero and
    // the camera not attached to the rig.
    game::PreferenceStoreX::SetBool("SkipIntro", false);
    GameplayManager& race = OnlineTrack();
    race.countDown = 5.0f;
    auto& camera = Create("Main Camera").AddComponent<vehicle::PlayerCamera>();
    engine::SceneObject& rig = Create("Intro rig");
    race.introCamera = &rig;
    StepFrames(1);
    EXPECT_FALSE(race.raceStarted);
    StepFrames(1);
    EXPECT_TRUE(race.raceStarted);
    EXPECT_EQ(race.countDown, 0.0f);
    EXPECT_EQ(camera.Object().Parent(), nullptr);
    EXPECT_TRUE(race.currentPlayerCar->canControl);
}

TEST_F(GameplayManagerOnlineTest, PauseLeavesTimeRunningRestartDoesNothingQuitLeavesTheRoom) {
    RegisterScene(1, "Main Menu");
    LoadTrack();
    GameplayManager& race = OnlineTrack();
    StepFrames(2);
    const float before = race.timer;
    // Pause works as a toggle. Online it silences the audio but keeps the time scale at 1, so the
    // timer, which counts down, must be lower after 30 frames.
    race.Pause();
    EXPECT_TRUE(engine::AudioListener::Paused());
    EXPECT_EQ(engine::Time::Scale(), 1.0f);
    StepFrames(30);
    EXPECT_LT(race.timer, before);  // the race goes on behind the pause panel
    race.Pause();
    EXPECT_FALSE(engine::AudioListener::Paused());

    int interstitials = 0;
    game::RaceHooks::Current().showInterstitial = [&] { ++interstitials; };
    // Clearing the log first means that the empty log below speaks for Restart alone. The frame
    // after it gives a requested scene load the chance to happen, as it does for Quit further
    // down.
    engine::Log::ClearMemory();
    race.Restart();
    StepFrames(1);
    EXPECT_EQ(GameplayManager::Instance(), &race);  // the same scene is still running
    EXPECT_TRUE(engine::Log::Messages().empty());
    EXPECT_EQ(interstitials, 0);

    // The room is left at once, as inactive, while the change to scene 1 shows after the next
    // frame. That scene has to be registered beforehand, which the first line of the test does.
    race.Quit();
    EXPECT_EQ(room->leaves, 1);
    EXPECT_TRUE(room->leftInactive);
    StepFrames(1);
    EXPECT_EQ(runtime.ActiveScene().BuildIndex(), 1);
}

TEST_F(GameplayManagerOnlineTest, WithoutARoomServiceNoCarIsSpawnedAndTheLogSaysSo) {
    game::OnlineRaceService::Install(nullptr);
    GameplayManager& race = OnlineTrack();
    StepFrames(2);
    EXPECT_TRUE(spawned.empty());
    EXPECT_FALSE(race.currentPlayerCar);
    EXPECT_TRUE(engine::Log::Contains("Online race without a room service; no car was spawned"));
    race.FinishRace();  // a race without a car still finishes cleanly
    // The default of -1 separates a stored total of 0 from a total that was never written.
    EXPECT_EQ(engine::PreferenceStore::GetInt("TotalPoints", -1), 0);
}

}  // namespace
