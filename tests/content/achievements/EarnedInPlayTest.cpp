// Every achievement of the catalogue earned the way a player earns it, by the game's own rules: driven on real
// physics on the track scenes of the scene catalogue (by a player's hands scripted step by step, or by the
// autopilot tuned to slide far harder than the race bot), or bought through the garage's own buttons. Each is then
// found stored in the SQLite save (reopened from the file) and reported to the signed-in games services.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content/SceneCatalog.h"
#include "content/track/TrackInfo.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoading.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSimulator.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/UiFrame.h"
#include "engine/ui/UiSystem.h"
#include "game/catalog/Achievements.h"
#include "game/menu/MainMenuManager.h"
#include "game/catalog/PlayerCars.h"
#include "game/catalog/SelectableWheels.h"
#include "game/profile/PreferenceStoreX.h"
#include "game/race/GameplayManager.h"
#include "game/race/PlayerManager.h"
#include "kits/mobile/ScriptedGamesServices.h"
#include "kits/vehicle/Autopilot.h"
#include "kits/vehicle/AutopilotSettings.h"
#include "kits/vehicle/VehicleController.h"
#include "tests/support/CatalogueScenes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MenuClicks.h"
#include "tests/support/TempDir.h"

namespace {

using engine::PreferenceStore;

constexpr int kHarbourLoop = 2;
constexpr int kLanternQuay = 3;
constexpr int kCanalCity = 4;
constexpr float kFrame = 1.0f / 60.0f;

/// One game on a save file of its own, with a signed-in player, the scenes of the catalogue and real physics.
class Session {
public:
    explicit Session(const std::filesystem::path& save) : save(save) {
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        EXPECT_TRUE(PreferenceStore::Open(save));
        auto scripted = std::make_unique<mobile::ScriptedGamesServices>();
        scripted->account = mobile::PlayerAccount{"player-1", "Player One", "player@example.org"};
        services = scripted.get();
        mobile::GamesServices::Install(std::move(scripted));
    }
    ~Session() {
        mobile::GamesServices::Install(nullptr);
        physics.reset();
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) runtime.Step(kFrame);
    }

    /// The achievement's mark in the save file, read back after closing and reopening it.
    bool StoredInTheSaveFile(const game::Achievement& entry) {
        PreferenceStore::Close();
        EXPECT_TRUE(PreferenceStore::Open(save));
        return PreferenceStore::HasKey("Achievement Unlocked: " + entry.achievementName);
    }
    bool ReportedToTheServices(const game::Achievement& entry) const {
        return std::find(services->unlocked.begin(), services->unlocked.end(), entry.achievementIDGP) != services->unlocked.end();
    }

    /// Pointer press and release on the middle of a menu widget, by its path below "Menu Screen".
    void Click(const std::string& path) {
        testing_support::ClickMiddle(runtime, testing_support::FindByPath(runtime, path), path, [this] { Step(); });
    }

    engine::Runtime runtime;  // seed 1: a drive replays exactly
    engine::Runtime::Scope scope{runtime};
    std::filesystem::path save;
    mobile::ScriptedGamesServices* services = nullptr;
    std::unique_ptr<engine::PhysicsWorld> physics = std::make_unique<engine::PhysicsWorld>(runtime);
    engine::InputSystem input{runtime};
    engine::UiSystem ui{runtime};
};

const game::Achievement& Named(const std::string& name) {
    for (const game::Achievement& entry : game::Achievements::Instance()->achievement)
        if (entry.achievementName == name) return entry;
    ADD_FAILURE() << "no achievement " << name;
    static const game::Achievement none;
    return none;
}

// --- Drivers: what a player's hands do in each of the car's drive steps -------------------------------------------

/// Full throttle, the wheel held straight: a beginner who never turns into the first bend.
void HoldThrottle(vehicle::VehicleController& car, game::PlayerManager&) {
    car.inputs = {.steer = 0.0f, .throttle = 1.0f};
}

/// Up to 26 km/h, then full right lock on full throttle: the rear wheels spin up, lose their side grip and swing the
/// car round on the wet road. Turned in at 20 km/h the tyres still hold on and the car turns at under 2 rad/s.
auto PowerDonut() {
    return [turning = false](vehicle::VehicleController& car, game::PlayerManager&) mutable {
        turning = turning || car.SpeedKmh() > 26.0f;
        car.inputs = {.steer = turning ? 1.0f : 0.0f, .throttle = 1.0f};
    };
}

/// Once the combo holds half a million, the autopilot is thrown out and the car aimed at the nearer wall.
void IntoTheWallHoldingHalfAMillion(vehicle::VehicleController& car, game::PlayerManager& player) {
    auto* pilot = car.Object().FindComponent<vehicle::Autopilot>();
    if (pilot && pilot->Enabled()) {
        if (player.currentDriftPoints < 500000.0f) return;
        pilot->SetEnabled(false);
    }
    const content::TrackGeometry& track = *content::TrackInfo::Find()->geometry;
    const engine::Vec3 position = car.Object().Position();
    const content::TrackSample here = track.AtDistance(track.NearestDistance(position));
    const float side = glm::dot(position - here.position, here.right) > 0.0f ? 1.0f : -1.0f;
    const bool facingTheWall = glm::dot(car.Object().Forward(), here.right) * side > 0.5f;
    car.inputs = {.steer = facingTheWall ? 0.0f : side, .throttle = 1.0f};
}

/// The shipped autopilot tuning with a player's harder sliding style laid over it.
std::shared_ptr<const vehicle::AutopilotSettings> SlidingStyle(const char* overrides) {
    nlohmann::json json = *engine::Resources::ReadJson("Autopilot");
    json.merge_patch(nlohmann::json::parse(overrides));
    return vehicle::AutopilotSettings::FromJson(json);
}

// Sliding styles found by a search over the autopilot's tuning on Canal City's wet streets, kept to the last digit:
// a drive is chaotic, and a rounded value drives a different race.
// Holds each slide near 0.72 rad for as long as the road bends: a combo past 570000, 700000 points by 60 s and
// 930000 banked at the finish.
constexpr const char* kSprinter = R"({
    "drift": {"minSpeedKmh": 41.51100979368104, "bendRadius": 368.00747070521265,
              "straightRadius": 423.12347898820394, "speedShare": 1.1001164256860152,
              "entryOverspeed": 0.8696158137095488, "cooldown": 0.7564502172864734},
    "flick": {"steerShare": 0.7591571603615668, "endSlip": 0.16803545987766846, "maxTime": 0.4916905707837938},
    "hold": {"angle": 0.7185903723428235, "maxAngle": 0.9196191747611077, "throttle": 0.2266605614049828,
             "throttlePerAngle": 0.771645496794485, "maxSlip": 0.8186455545661224, "minSpeedShare": 0.716774897553103,
             "maxTime": 100},
    "exit": {"liftSlip": 0.4492001565084448, "throttle": 0.14587280875277323, "maxTime": 1.5184310376390278}})";
// The sprinter's slide, coming into each bend slower: one long combo past 580000, and a million points by 90 s.
constexpr const char* kStayer = R"({
    "drift": {"minSpeedKmh": 41.51100979368104, "bendRadius": 368.00747070521265,
              "straightRadius": 423.12347898820394, "speedShare": 1.1001164256860152,
              "entryOverspeed": 0.6095648770068425, "cooldown": 0.7564502172864734},
    "flick": {"steerShare": 0.7591571603615668, "endSlip": 0.17577402192503092, "maxTime": 0.4916905707837938},
    "hold": {"angle": 0.7185903723428235, "maxAngle": 0.9196191747611077, "throttle": 0.2266605614049828,
             "throttlePerAngle": 0.771645496794485, "maxSlip": 0.8186455545661224, "minSpeedShare": 0.716774897553103,
             "maxTime": 100},
    "exit": {"liftSlip": 0.4492001565084448, "throttle": 0.14587280875277323, "maxTime": 1.5184310376390278}})";
// Slides from the first metres on: the line it follows weaves across the road, so the straights are bends too;
// 200000 points by 30 s.
constexpr const char* kWeaver = R"({
    "drift": {"minSpeedKmh": 40.84115327246534, "bendRadius": 308.72058433607174, "straightRadius": 5068.140443181272,
              "speedShare": 1.0434409622856342, "entryOverspeed": 2.72451128613189, "cooldown": 0.022397967379394233},
    "flick": {"steerShare": 0.6057554969167035, "maxTime": 0.4234309916231556, "endSlip": 0.1886826237067314},
    "hold": {"angle": 0.7470525629641722, "maxAngle": 0.7274073446783755, "throttle": 0.25800389576629207,
             "maxSlip": 1.2536600070474293, "minSpeedShare": 0.6366970434624508, "maxTime": 100,
             "throttlePerAngle": 0.7414238143002015},
    "exit": {"liftSlip": 0.3142728612636957, "maxTime": 1.2374542167953462, "throttle": 0.2675656275455606}})";

/// The track's centre line swung `amplitude` (m) either side every `wavelength` (m), with the speeds a car can hold.
std::shared_ptr<const vehicle::RacingLine> WeavingLine(float amplitude, float wavelength) {
    const content::TrackGeometry& track = *content::TrackInfo::Find()->geometry;
    const float waves = std::round(track.Length() / wavelength);
    std::vector<engine::Vec3> path;
    for (const content::TrackSample& sample : track.Samples())
        path.push_back(sample.position +
                       sample.right * (amplitude * std::sin(glm::two_pi<float>() * waves * sample.distance / track.Length())));
    return std::make_shared<vehicle::RacingLine>(vehicle::RacingLine::FromPath(path, true, 8.7f, 6.0f, 150.0f, 43.0f));
}

struct Drive {
    const char* why;  ///< how the run earns it
    std::vector<std::string> earns;
    int track;
    const char* style = nullptr;  ///< the autopilot drives with this tuning; none: only the hands below
    bool weave = false;           ///< the autopilot follows a weaving line instead of the centre line
    std::function<void(vehicle::VehicleController&, game::PlayerManager&)> hands;  ///< after the autopilot, if any
    bool skipIntro = false;           ///< the options' "skip intro": the race starts as the track loads
    const char* car = "Quillon";      ///< the car raced, bought before when it is for sale
};

class EarnedInPlayTest : public ::testing::Test {
protected:
    testing_support::CatalogueScenes scenes;

    void ExpectEarned(Session& game, const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const game::Achievement& entry = Named(name);
            EXPECT_TRUE(engine::Log::Contains("Achievement Unlocked: " + name));
            EXPECT_TRUE(game.ReportedToTheServices(entry));
            EXPECT_TRUE(game.StoredInTheSaveFile(entry));
        }
    }

    testing_support::LogCapture log;
    testing_support::TempDir dir;
};

TEST_F(EarnedInPlayTest, EveryDrivingAchievementIsEarnedOnTheRealTracks) {
    const Drive drives[] = {
        // Lantern Quay's first bend has an escape road on its outside: straight on, the car leaves the road there.
        {"straight on into the first bend", {"Off the Map"}, kLanternQuay, nullptr, false, HoldThrottle},
        // Under 30 km/h the car turns at more than 3 rad/s.
        {"a power donut", {"Pirouette"}, kCanalCity, nullptr, false, PowerDonut()},
        // 10000 points by 30 s after the track loaded: one long combo from the start straight on.
        {"weaving from the start", {"Quick Spark"}, kCanalCity, kWeaver, true, nullptr},
        // 50000 points by 60 s; the race banks half a million, and more than the top target of 800000 at the finish.
        {"a sprint sideways", {"Rising Heat", "Half a Million", "Beyond the Targets"}, kCanalCity, kSprinter, false,
         nullptr, true, "Corvanta"},
        // 150000 points by 90 s.
        {"a long slide", {"Wildfire"}, kCanalCity, kStayer, false, nullptr, true, "Corvanta"},
        // A crash (more than 6 m/s into the wall) while the combo holds half a million.
        {"a wreck holding half a million", {"Glorious Wreck"}, kCanalCity, kStayer, false, IntoTheWallHoldingHalfAMillion,
         true, "Corvanta"},
    };
    for (const Drive& drive : drives) {
        SCOPED_TRACE(drive.why);
        Session game(dir / (std::string(drive.why) + ".sqlite"));
        PreferenceStore::SetInt("SkipIntro", drive.skipIntro ? 1 : 0);
        const auto& cars = game::PlayerCars::Instance()->playerCars;
        const auto raced = std::find_if(cars.begin(), cars.end(), [&](const auto& car) { return car.CarName() == drive.car; });
        ASSERT_NE(raced, cars.end());
        PreferenceStore::SetInt(std::string(drive.car) + "Owned", 1);
        PreferenceStore::SetInt("SelectedPlayerCarIndex", static_cast<std::int32_t>(raced - cars.begin()));
        for (const std::string& name : drive.earns)
            ASSERT_FALSE(PreferenceStore::HasKey("Achievement Unlocked: " + name)) << "a fresh save";

        engine::Connection hands, started;
        engine::Connection spawned = game::GameplayManager::OnPlayerSpawned.Connect([&](game::PlayerManager& player) {
            vehicle::VehicleController& car = *player.Object().FindComponent<vehicle::VehicleController>();
            if (drive.style) {
                auto& pilot = player.Object().AddComponent<vehicle::Autopilot>();
                pilot.vehicle = &car;
                pilot.settings = SlidingStyle(drive.style);
                pilot.line = drive.weave ? WeavingLine(3.9f, 81.0f) : content::TrackInfo::Find()->racingLine;
            }
            // The hands take the car once the race starts, after the player's own controls have hold of it.
            if (drive.hands)
                started = game::GameplayManager::OnRaceStarted.Connect([&drive, &car, &player, &hands] {
                    hands = car.OnDriveStep.Connect([&drive, &player](vehicle::VehicleController& driven) { drive.hands(driven, player); });
                });
        });
        game.runtime.LoadScene(drive.track);
        bool finished = false;
        engine::Connection finish = game::GameplayManager::OnRaceFinished.Connect(
            [&](float, float, float, float, float, float, float, float) { finished = true; });
        while (!finished && engine::Time::Seconds() < 150.0) game.Step();
        ASSERT_TRUE(finished) << "the race ran its clock";
        ExpectEarned(game, drive.earns);
    }
}

TEST_F(EarnedInPlayTest, TheGarageAchievementsAreBoughtWithItsButtons) {
    Session game(dir / "garage.sqlite");
    const auto wheels = game::SelectableWheels::Instance();
    const auto cars = game::PlayerCars::Instance();
    ASSERT_TRUE(wheels && cars);

    // Saved up exactly what every paint, the 26 wheel sets of the collection and every car for sale cost.
    constexpr std::size_t kCollectedWheels = 26;
    ASSERT_GT(wheels->wheels.size(), kCollectedWheels) << "extras beyond the collection stay unbought";
    constexpr std::int32_t kPaintPrices = 30000 * 3 + 50000 * 2 + 80000 * 2 + 100000;
    std::int32_t price = kPaintPrices;
    for (std::size_t i = 0; i < kCollectedWheels; ++i) price += wheels->wheels[i].unlocked ? 0 : wheels->wheels[i].price;
    for (const game::SelectablePlayerCars& car : cars->playerCars) price += car.unlocked ? 0 : car.price;
    PreferenceStore::SetInt("Currency", price);
    // A race that scored past half a million with its last combo still running at the finish: the garage gives it
    // on opening, from the scores of the races.
    game::PreferenceStoreX::SetIntArray("BestScores", std::vector<std::int32_t>{120000, 512000, 90000});

    game.runtime.LoadScene(1);
    game.Step(3);
    game::MainMenuManager* garage = game::MainMenuManager::Instance();
    ASSERT_NE(garage, nullptr);
    ExpectEarned(game, {"Half a Million"});
    game.Click("Entrance/Play");
    const std::string shop = "Car Select/Paint And Wheel Shop/";
    game.Click(shop + "PAINT");
    for (int i = 1; i <= 9; ++i) game.Click(shop + "Paints/Paint " + std::to_string(i));
    // The wheel sets of racing cars on the racing car on show, then those of off-road cars on the off-road one.
    for (const game::CarType type : {game::CarType::Racing, game::CarType::Offroad}) {
        while (cars->playerCars[static_cast<std::size_t>(garage->selectedPlayerCarIndex)].carType != type)
            game.Click("Car Select/Next");
        game.Click(shop + "WHEELS");
        for (std::size_t i = 0; i < kCollectedWheels; ++i)
            if (wheels->wheels[i].carType == type) game.Click(shop + "Wheels/Wheel " + std::to_string(i));
    }
    ExpectEarned(game, {"Fully Dressed"});

    // Every car for sale, each bought with its own button.
    for (std::size_t i = 0; i < cars->playerCars.size(); ++i) {
        while (static_cast<std::size_t>(garage->selectedPlayerCarIndex) != i) game.Click("Car Select/Next");
        if (!cars->playerCars[i].unlocked && cars->playerCars[i].price > 0) {
            game.Click("Car Select/Buy");
            game.Click("Confirm Prompt/Card/Yes");
        }
    }
    EXPECT_EQ(PreferenceStore::GetInt("Currency", -1), 0) << "everything was paid for";
    ExpectEarned(game, {"Collector's Garage"});
}

}  // namespace
