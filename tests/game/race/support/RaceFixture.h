#pragma once
// A track scene for the race tests: a headless runtime, an in-memory save, and a resources folder holding
// just what the race reads (scoring values, ten achievements, a one-car catalogue and its template).

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/AudioListener.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoading.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/race/GameplayManager.h"
#include "game/seams/OnlineRaceService.h"
#include "game/race/PlayerManager.h"
#include "game/seams/RaceHooks.h"
#include "tests/game/race/support/ScriptedVehicle.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"
#include "tests/support/TempDir.h"

namespace testing_support {

class RaceFixture : public RuntimeFixture {
protected:
    static constexpr float kPointsPerSecond = 100.0f;  ///< driftPointsMP of the test asset
    static constexpr float kDriftTime = 3.0f;
    static constexpr float kMinimumCollision = 5.0f;

    // The fixture's runtime is fresh, so the race starts with no hooks, no online service, full volume and
    // nothing loaded; only the scene registry is the process's.
    RaceFixture() {
        engine::Resources::SetRoot(resources.Path());
        Write("Settings", R"({"type": "Settings", "driftPointsMP": 100, "driftTime": 3.0, "minimumCollision": 5.0,
                              "crashedAudioClips": ["crash/1", "crash/2"]})");
        std::string achievements = R"({"type": "Achievements", "achievement": [)";
        for (int i = 0; i < 10; ++i)
            achievements += std::string(i ? "," : "") + R"({"achievementName": "A)" + std::to_string(i) +
                            R"(", "achievementIDGP": "gp)" + std::to_string(i) + R"("})";
        Write("Achievements", achievements + "]}");
        Write("PlayerCars", R"({"type": "PlayerCars", "playerCars": [{"car": "cars/TestCar", "price": 0}]})");
        Write("cars/TestCar", R"({"type": "CarTemplate", "name": "TestCar"})");
    }
    ~RaceFixture() override { engine::SceneRegistry::Clear(); }

    void Write(std::string_view name, std::string_view text) const {
        const auto path = resources / (std::string(name) + ".json");
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    static constexpr int kTrackIndex = 2;

    /// Replaces the active scene with a track scene (build index 2) built by `build`; its clock starts now.
    void LoadTrack(std::function<void(engine::Scene&)> build = {}) {
        RegisterScene(kTrackIndex, "Test Track", std::move(build));
        runtime.LoadScene(kTrackIndex);
        runtime.Step(0.0f);
    }
    static void RegisterScene(int buildIndex, std::string name, std::function<void(engine::Scene&)> build = {}) {
        engine::SceneRegistry::Register(buildIndex, std::move(name),
                                        [build] { return std::make_unique<FunctionRecipe>(build); });
    }

    /// Forgets everything saved so far, as a fresh install.
    void ClearSave() {
        prefs.contents->entries.clear();
        prefs.contents->damaged.clear();
        prefs.contents->aside.clear();
        engine::PreferenceStore::UseBackend(std::make_unique<engine::MemoryPreferenceBackend>(prefs.contents));
    }

    static bool Unlocked(int index) {
        return engine::PreferenceStore::HasKey("Achievement Unlocked: A" + std::to_string(index));
    }

    /// A race controller that only holds the speed limit: disabled, so it never spawns or starts a race.
    game::GameplayManager& IdleRace() {
        auto& race = Create("Race").AddComponent<game::GameplayManager>();
        race.SetEnabled(false);
        return race;
    }

    struct Car {
        engine::SceneObject* object;
        ScriptedVehicle* vehicle;
        game::PlayerManager* scoring;
    };
    /// A player car under control, with a scripted vehicle and its scoring component; created next frame.
    Car ScriptedCar(const std::string& name = "Car") {
        engine::SceneObject& object = Create(name);
        object.SetTag("Player");
        auto& vehicle = object.AddComponent<ScriptedVehicle>();
        vehicle.canControl = true;
        auto& scoring = object.AddComponent<game::PlayerManager>();
        return {&object, &vehicle, &scoring};
    }

    TempDir resources;
    MemoryPrefs prefs;
    LogCapture log;

private:
    class FunctionRecipe : public engine::SceneRecipe {
    public:
        explicit FunctionRecipe(std::function<void(engine::Scene&)> build) : build(std::move(build)) {}
        void Build(engine::Scene& scene) override {
            if (build) build(scene);
        }

    private:
        std::function<void(engine::Scene&)> build;
    };
};

}  // namespace testing_support
