// Two games race each other through a room server, all in this process: each game is its own runtime with
// its physics, save and track scene, and its own room client.

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoading.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/MeshRenderer.h"
#include "game/online/CarLook.h"
#include "game/online/NetworkedCar.h"
#include "game/online/NetworkedCarLook.h"
#include "game/online/OnlineScoreboard.h"
#include "game/online/RoomRaceService.h"
#include "game/online/RoomService.h"
#include "game/race/GameplayManager.h"
#include "game/profile/PreferenceStoreX.h"
#include "game/race/PlayerManager.h"
#include "kits/vehicle/WheelCollider.h"
#include "kits/vehicle/VehicleController.h"
#include "tests/kits/multiplayer/RoomTestKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kTrack = 2;

/// A flat track: ground, three start places 5 m apart, the race controller and the online scores.
class FlatTrack final : public engine::SceneRecipe {
public:
    void Build(engine::Scene& scene) override {
        engine::SceneObject& ground = scene.CreateObject("Ground");
        ground.SetPosition({0.0f, -0.5f, 0.0f});
        ground.AddComponent<engine::BoxCollider>().size = {400.0f, 1.0f, 400.0f};
        auto& race = scene.CreateObject("Race").AddComponent<game::GameplayManager>();
        race.targetTime = 600.0f;
        for (int i = 0; i < 3; ++i) {
            engine::SceneObject& start = scene.CreateObject("Start " + std::to_string(i + 1));
            start.SetPosition({static_cast<float>(i) * 5.0f, 0.6f, 0.0f});
            race.spawnPoint.emplace_back(&start);
        }
        scene.CreateObject("Online Scores").AddComponent<game::OnlineScoreboard>();
    }
};

/// Another player's car as the game dresses it, down to what its look needs: a body mesh to paint.
void DressWithLook(vehicle::VehicleController& car) {
    auto& look = car.Object().AddComponent<game::NetworkedCarLook>();
    look.bodyRenderer = &car.Object().CreateChild("Body").AddComponent<engine::MeshRenderer>();
}

/// One game process as far as the race needs it.
struct Game {
    explicit Game(const std::filesystem::path& resources, multiplayer::ConnectionSettings server) {
        engine::Runtime::Scope scope(runtime);
        engine::Resources::SetRoot(resources);
        prefs = std::make_unique<testing_support::MemoryPrefs>();
        physics = std::make_unique<engine::PhysicsWorld>(runtime);
        engine::PreferenceStore::SetInt("SelectedMode", 1);
        game::RoomService::OverrideSettings(server);
        multiplayer::RoomClient& client = game::RoomService::Client();
        game::RoomRaceService::InstallFor(client, DressWithLook);
        client.SetAutomaticSceneSync(true);
        client.ConnectUsingSettings(server);
    }
    ~Game() {
        engine::Runtime::Scope scope(runtime);
        game::RoomService::Install(nullptr);
        physics.reset();
    }
    template <class Call>
    auto In(Call call) {
        engine::Runtime::Scope scope(runtime);
        return call(game::RoomService::Client());
    }
    void Frame() {
        engine::Runtime::Scope scope(runtime);
        game::RoomService::Client().Service();
        runtime.Step(engine::Time::kFixedDelta);
    }
    vehicle::VehicleController* OwnCar() {
        engine::Runtime::Scope scope(runtime);
        const game::GameplayManager* race = game::GameplayManager::Instance();
        return race ? race->currentPlayerCar.Get() : nullptr;
    }
    game::NetworkedCar* OthersCar() {
        engine::Runtime::Scope scope(runtime);
        for (engine::SceneObject* object : runtime.ActiveScene().Objects())
            if (auto* car = object->FindComponent<game::NetworkedCar>(); car && !car->IsMine()) return car;
        return nullptr;
    }
    game::OnlineScoreboard* Scores() {
        engine::Runtime::Scope scope(runtime);
        return runtime.FindActiveComponent<game::OnlineScoreboard>();
    }

    engine::Runtime runtime;
    std::unique_ptr<testing_support::MemoryPrefs> prefs;
    std::unique_ptr<engine::PhysicsWorld> physics;
};

class OnlineRaceTest : public ::testing::Test {
protected:
    OnlineRaceTest() {
        Write("Settings", R"({"type": "Settings", "driftPointsMP": 100, "driftTime": 3.0, "minimumCollision": 5.0,
                              "crashedAudioClips": []})");
        std::string achievements = R"({"type": "Achievements", "achievement": [)";
        for (int i = 0; i < 10; ++i)
            achievements += std::string(i ? "," : "") + R"({"achievementName": "A)" + std::to_string(i) +
                            R"(", "achievementIDGP": "gp)" + std::to_string(i) + R"("})";
        Write("Achievements", achievements + "]}");
        Write("PlayerCars", R"({"type": "PlayerCars", "playerCars": [{"car": "cars/TestCar", "price": 0}]})");
        Write("cars/TestCar", R"({"type": "CarTemplate", "name": "TestCar"})");
        Write("SelectableWheels", R"({"type": "SelectableWheels", "wheels": [{"wheel": "wheels/Stock"}, {"wheel": "wheels/Wide"}]})");
        Write("wheels/Stock", R"({"type": "WheelModel", "name": "Stock", "radius": 0.33, "width": 0.225})");
        Write("wheels/Wide", R"({"type": "WheelModel", "name": "Wide", "radius": 0.41, "width": 0.3})");
        engine::SceneRegistry::Register(kTrack, "Flat Track", [] { return std::make_unique<FlatTrack>(); });
        host = std::make_unique<Game>(resources.Path(), server.Address());
        guest = std::make_unique<Game>(resources.Path(), server.Address());
    }
    ~OnlineRaceTest() override {
        guest.reset();
        host.reset();
        engine::SceneRegistry::Clear();
    }
    void Write(const std::string& name, const std::string& text) const {
        const auto path = resources / (name + ".json");
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    /// Runs both games at about real time, so the car states arrive as they would.
    bool RunUntil(const std::function<bool()>& done, double seconds = 5.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            server.Pump();
            host->Frame();
            guest->Frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        return false;
    }
    /// Both in one room, the host its master, both on the track the host loaded; `inRoom` runs once both are in.
    void StartRace(const std::function<void()>& inRoom = {}) {
        ASSERT_TRUE(RunUntil([&] {
            return host->In([](auto& c) { return c.IsConnectedAndReady(); }) && guest->In([](auto& c) { return c.IsConnectedAndReady(); });
        }));
        host->In([](auto& c) { return c.CreateRoom("Race"); });
        ASSERT_TRUE(RunUntil([&] { return host->In([](auto& c) { return c.InRoom(); }); }));
        guest->In([](auto& c) { return c.JoinRoom("Race"); });
        ASSERT_TRUE(RunUntil([&] { return guest->In([](auto& c) { return c.InRoom(); }); }));
        if (inRoom) inRoom();
        host->In([](auto& c) {
            c.LoadLevel(kTrack);
            return true;
        });
        ASSERT_TRUE(RunUntil([&] { return host->OthersCar() && guest->OthersCar() && host->OwnCar() && guest->OwnCar(); }));
    }

    testing_support::LogCapture log;
    testing_support::TempDir resources;
    multiplayer::testing::InProcessRoomServer server;
    std::unique_ptr<Game> host;
    std::unique_ptr<Game> guest;
};

float Distance(engine::Vec3 a, engine::Vec3 b) {
    const engine::Vec3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

TEST_F(OnlineRaceTest, EachGameShowsTheOtherCarWhereItsOwnerDrivesIt) {
    StartRace();
    // Each car starts on the place of its player's number.
    EXPECT_LT(Distance(host->OwnCar()->Object().Position(), {0.0f, 0.6f, 0.0f}), 1.0f);
    EXPECT_LT(Distance(guest->OwnCar()->Object().Position(), {5.0f, 0.6f, 0.0f}), 1.0f);

    // The host's car is put 40 m down the road; the guest's copy follows within a few tenths of a second.
    {
        engine::Runtime::Scope scope(host->runtime);
        vehicle::VehicleState moved = host->OwnCar()->CaptureState();
        moved.position += engine::Vec3(0.0f, 0.0f, 40.0f);
        host->OwnCar()->RestoreState(moved);
    }
    const auto follows = [&] {
        engine::Runtime::Scope scope(guest->runtime);
        return Distance(guest->OthersCar()->Object().Position(), host->OwnCar()->Object().Position()) < 1.0f;
    };
    ASSERT_TRUE(RunUntil(follows));
    // About 20 states a second keep coming while the car stands.
    const std::uint64_t before = guest->OthersCar()->StatesReceived();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunUntil([&] { return guest->OthersCar()->StatesReceived() >= before + 20; }));
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(700));  // not faster than 20 Hz
    EXPECT_TRUE(follows());
    EXPECT_GT(guest->OthersCar()->DistanceReceived(), 35.0f);
    EXPECT_EQ(host->Scores()->CarsRaced(), 2);
    EXPECT_EQ(guest->Scores()->CarsRaced(), 2);
}

TEST_F(OnlineRaceTest, ScoresAndTheFinishReachEveryPlayer) {
    StartRace();
    const std::int32_t hostActor = host->In([](auto& c) { return c.LocalActorNumber(); });
    const auto hostStanding = [&] {
        engine::Runtime::Scope scope(guest->runtime);
        for (const auto& standing : guest->Scores()->Standings())
            if (standing.actorNumber == hostActor) return standing;
        return game::OnlineScoreboard::Standing{};
    };
    {
        engine::Runtime::Scope scope(host->runtime);
        host->OwnCar()->Object().FindComponent<game::PlayerManager>()->totalDriftPoints = 700.0f;
    }
    ASSERT_TRUE(RunUntil([&] { return hostStanding().score == 700; }));
    EXPECT_FALSE(hostStanding().finished);
    {
        engine::Runtime::Scope scope(host->runtime);
        game::GameplayManager::Instance()->FinishRace();
    }
    ASSERT_TRUE(RunUntil([&] { return hostStanding().finished; }));
    EXPECT_GE(hostStanding().score, 700);
    // The guest races on and leads nobody's table but its own: both players are listed on both sides.
    EXPECT_EQ(guest->In([&](auto&) { return guest->Scores()->Standings().size(); }), 2u);
    EXPECT_EQ(host->In([&](auto&) { return host->Scores()->Standings().size(); }), 2u);
    EXPECT_FALSE(hostStanding().winner) << "a winner named while a player still races";

    // The guest finishes lower, and the host leaves: the results keep the host, ranked first and the winner.
    guest->In([&](auto&) {
        guest->OwnCar()->Object().FindComponent<game::PlayerManager>()->totalDriftPoints = 300.0f;
        game::GameplayManager::Instance()->FinishRace();
        return 0;
    });
    ASSERT_TRUE(RunUntil([&] { return hostStanding().winner; }));
    host->In([](auto& c) { return c.LeaveRoom(); });
    ASSERT_TRUE(RunUntil([&] { return hostStanding().left; }));
    const auto results = guest->In([&](auto&) { return guest->Scores()->Standings(); });
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].actorNumber, hostActor);
    EXPECT_EQ(results[0].rank, 1);
    EXPECT_TRUE(results[0].winner && results[0].finished);
    EXPECT_FALSE(results[0].nickname.empty());
    EXPECT_EQ(results[1].rank, 2);
    EXPECT_TRUE(results[1].isLocal && results[1].finished && !results[1].winner);
    EXPECT_EQ(results[1].score, 300);
}

void ExpectColorNear(engine::Color shown, engine::Color expected, float tolerance) {
    EXPECT_NEAR(shown.r, expected.r, tolerance);
    EXPECT_NEAR(shown.g, expected.g, tolerance);
    EXPECT_NEAR(shown.b, expected.b, tolerance);
    EXPECT_NEAR(shown.a, expected.a, tolerance);
}

TEST(CarLookTest, TheLookSurvivesTheTripThroughPlayerPropertiesToEightBitsAChannel) {
    const std::vector<game::CarLook> looks{
        {{1.0f, 0.55f, 0.08f, 1.0f}, -1},  // the shop's orange, the car's own wheels
        {{1.0f, 1.0f, 1.0f, 1.0f}, 4},     // white packs to all bits set, a negative int on the wire
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0},     // nothing at all
    };
    for (const game::CarLook& look : looks) {
        const std::optional<game::CarLook> back = game::CarLook::FromProperties(look.ToProperties());
        ASSERT_TRUE(back.has_value());
        ExpectColorNear(back->paint, look.paint, 0.5f / 255.0f);
        EXPECT_EQ(back->wheel, look.wheel);
    }
    EXPECT_FALSE(game::CarLook::FromProperties({{"IsPlayerReady", true}}).has_value());  // a player who shared none
}

TEST_F(OnlineRaceTest, EachGameShowsTheOtherCarInThePaintAndWheelsItsOwnerChose) {
    const engine::Color orange{1.0f, 0.55f, 0.08f, 1.0f};
    // The host painted its car and fitted the wide wheels in the garage; the lobby shares that on joining.
    StartRace([&] {
        host->In([&](auto& c) {
            game::PreferenceStoreX::SetColor("TestCarBodyColor", orange);
            engine::PreferenceStore::SetInt("TestCarSelectedWheel", 1);
            return c.SetLocalPlayerProperties(game::CarLook::OfSelectedCar().ToProperties());
        });
    });
    const auto hostsCarOnTheGuest = [&] {
        engine::Runtime::Scope scope(guest->runtime);
        return guest->OthersCar()->Object().FindComponent<game::NetworkedCarLook>();
    };
    const auto paintShown = [&] {
        engine::Runtime::Scope scope(guest->runtime);
        return hostsCarOnTheGuest()->bodyRenderer->material.baseColor;
    };
    ASSERT_TRUE(RunUntil([&] { return hostsCarOnTheGuest()->FittedWheel() == 1; }));
    ExpectColorNear(paintShown(), orange, 1.0f / 255.0f);
    {
        engine::Runtime::Scope scope(guest->runtime);
        for (const auto& wheel : guest->OthersCar()->Object().FindComponent<vehicle::VehicleController>()->wheels)
            EXPECT_FLOAT_EQ(wheel->radius, 0.41f);
    }
    // The guest's own save is untouched: the look is the host's, shown, not stored.
    EXPECT_FALSE(guest->In([](auto&) { return engine::PreferenceStore::HasKey("TestCarBodyColor"); }));

    // A change while racing reaches the other side too.
    host->In([](auto& c) { return c.SetLocalPlayerProperties(game::CarLook{{0.0f, 0.0f, 1.0f, 1.0f}, 1}.ToProperties()); });
    ASSERT_TRUE(RunUntil([&] { return paintShown().b > 0.99f && paintShown().r < 0.01f; }));
}

}  // namespace
