/*
 * Prepares and builds the main menu scene in two steps. The first reads the car and track files,
 * turns the tracks into data and reports progress; it creates no scene objects, so it can run on a
 * loading thread. The second builds the studio, the garage and the menu screens, and passes on the
 * tracks as the first step left them, so it has to come after. Cars get their looks through
 * callbacks handed to the garage and the online connector.
 */
#include "content/menu/MainMenuSceneRecipe.h"

#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

#include "content/menu/MenuScreenBuilder.h"
#include "content/menu/ShowroomCamera.h"
#include "content/visuals/CarMods.h"
#include "content/visuals/CarVisuals.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "game/menu/MainMenuManager.h"
#include "game/catalog/PlayerCars.h"
#include "game/online/OnlineConnector.h"
#include "game/options/ImageEffectsOptions.h"

namespace content {
namespace {

using engine::SceneObject;
using engine::Vec3;

constexpr float kFloorTop = 0.0f;           // (m)
constexpr float kTurntableRadius = 3.4f;    // (m) wide enough for the longest car
constexpr float kTurntableHeight = 0.08f;   // (m)

// Reads an asset ahead of its loader; one that is not there is left to the loader, which warns once.
std::optional<nlohmann::json> ReadAhead(const std::string& asset) {
    // The overload with an error code does not throw, so a path that cannot be checked counts as a
    // missing file.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(engine::Resources::Root() / (asset + ".json"), ignored)) return std::nullopt;
    return engine::Resources::ReadJson(asset);
}

void BuildStudio(engine::Scene& scene) {
    SceneObject& look = scene.CreateObject("Studio");
    engine::Environment& env = look.AddComponent<engine::RenderSettings>().environment;
    env.skyTop = {0.02f, 0.025f, 0.04f, 1.0f};
    env.skyHorizon = {0.07f, 0.08f, 0.11f, 1.0f};
    env.skyGround = {0.03f, 0.03f, 0.035f, 1.0f};
    env.ambient = {0.36f, 0.38f, 0.45f, 1.0f};
    env.ambientIntensity = 0.8f;
    // The fog takes the horizon's colour, so the far floor fades into the sky without a visible
    // edge. The horizon must be set before this line.
    env.fogColor = env.skyHorizon;
    env.fogDensity = 0.012f;

    // The floor stops the cars as they settle; the turntable is drawn on it.
    SceneObject& floor = scene.CreateObject("Floor");
    floor.SetPosition({0.0f, kFloorTop - 0.5f, 0.0f});
    // The collider takes full sizes and the mesh half extents, so 60 x 1 x 60 and 30 x 0.5 x 30
    // are the same box. Its centre lies 0.5 below kFloorTop, which puts the upper face exactly
    // there.
    floor.AddComponent<engine::BoxCollider>().size = {60.0f, 1.0f, 60.0f};
    floor.AddComponent<engine::MeshRenderer>().mesh =
        engine::MeshBuilder().AddBox(Vec3(0.0f), {30.0f, 0.5f, 30.0f}, {0.09f, 0.095f, 0.11f, 1.0f}).Build();

    SceneObject& turntable = scene.CreateObject("Turntable");
    auto& disc = turntable.AddComponent<engine::MeshRenderer>();
    // The bright rim is a flat ring from 3.28 to 3.4 m, raised 2 mm above the cylinder's top so
    // that the two surfaces do not flicker through each other.
    disc.mesh = engine::MeshBuilder()
                    .AddCylinder({0.0f, kFloorTop + kTurntableHeight * 0.5f, 0.0f}, engine::kUp, kTurntableRadius,
                                 kTurntableHeight, 64, {0.2f, 0.21f, 0.24f, 1.0f})
                    .AddDisc({0.0f, kFloorTop + kTurntableHeight + 0.002f, 0.0f}, engine::kUp, kTurntableRadius - 0.12f,
                             kTurntableRadius, 64, {1.0f, 0.55f, 0.08f, 1.0f})
                    .Build();
    disc.material.specular = 0.4f;

    SceneObject& sun = scene.CreateObject("Key Light");
    sun.SetRotation(engine::RotationFromEulerDegrees({50.0f, 140.0f, 0.0f}));
    engine::Light& key = sun.AddComponent<engine::Light>();
    key.type = engine::LightType::Directional;
    key.intensity = 1.1f;
    key.color = {1.0f, 0.96f, 0.9f, 1.0f};
    // The lamps face each other across the turntable, one warm and one cool. Each is about 6.7 m
    // from the centre, well within its range of 12.
    const Vec3 spots[2] = {{-4.0f, 4.5f, 3.0f}, {4.0f, 4.5f, -3.0f}};
    for (int i = 0; i < 2; ++i) {
        SceneObject& lamp = scene.CreateObject("Studio Lamp " + std::to_string(i + 1));
        lamp.SetPosition(spots[i]);
        engine::Light& light = lamp.AddComponent<engine::Light>();
        light.type = engine::LightType::Point;
        light.range = 12.0f;
        light.intensity = 1.4f;
        light.color = i == 0 ? engine::Color{1.0f, 0.75f, 0.5f, 1.0f} : engine::Color{0.55f, 0.7f, 1.0f, 1.0f};
    }

    SceneObject& camera = scene.CreateObject("Showroom Camera");
    camera.AddComponent<engine::Camera>().fieldOfView = 42.0f;
    camera.AddComponent<ShowroomCamera>();
    // The player's picture options, as on the tracks; the studio keeps its own fog and near walls.
    camera.AddComponent<game::ImageEffectsOptions>().applyDrawDistance = false;
    camera.AddComponent<engine::AudioListener>();
}

}  // namespace

void MainMenuSceneRecipe::Prepare(engine::LoadProgress& progress) {
    // May run on a loading thread: read files only. The cars are the bulk of the menu's data.
    std::vector<std::string> cars;
    // A catalogue that is missing or has no "playerCars" leaves the list empty, and an entry
    // without a text "car" is passed over; the tracks are still read.
    if (auto catalogue = engine::Resources::ReadJson("PlayerCars"); catalogue && catalogue->contains("playerCars"))
        for (const auto& entry : (*catalogue)["playerCars"])
            if (entry.contains("car") && entry["car"].is_string()) cars.push_back(entry["car"].get<std::string>());
    // Each file is one step whether or not it could be read: with 3 cars and 2 tracks the first
    // report is 0.2. With no files at all neither loop runs, so nothing is divided by zero, and
    // the last report still completes the bar.
    const std::size_t steps = cars.size() + tracks.size();
    std::size_t done = 0;
    for (const std::string& car : cars) {
        // The result is dropped on purpose; unlike the tracks, the cars are not turned into data
        // here.
        ReadAhead(car);
        progress.Report(static_cast<float>(++done) / static_cast<float>(steps));
    }
    for (MenuTrackEntry& track : tracks) {
        if (auto json = ReadAhead(track.asset)) {
            // One bad track must not stop the loading. When parsing throws, the assignment does
            // not happen, so the entry keeps the data it had and the loop goes on.
            try {
                track.data = TrackData::FromJson(*json);
            } catch (const std::exception& error) {
                engine::Log::Warning("content", "Track " + track.asset + " is not offered: " + error.what());
            }
        }
        progress.Report(static_cast<float>(++done) / static_cast<float>(steps));
    }
    progress.Report(1.0f);
}

void MainMenuSceneRecipe::Build(engine::Scene& scene) {
    BuildStudio(scene);
    SceneObject& place = scene.CreateObject("Showroom Spot");
    place.SetPosition({0.0f, kFloorTop + kTurntableHeight + 0.75f, 0.0f});  // dropped onto the turntable

    SceneObject& menu = scene.CreateObject("Main Menu");
    auto& garage = menu.AddComponent<game::MainMenuManager>();
    garage.spawnPoint = &place;
    // The mod applier is fitted only to a car that was dressed, since it works on the look that
    // dressing gives it.
    garage.dressCar = [](vehicle::VehicleController& car) {
        if (DressCar(car)) FitModApplier(car);
    };
    // The garage already has its spawn point and its callback when the screens are connected to
    // it.
    MenuScreenBuilder::Build(scene, garage, tracks);
    MenuScreenBuilder::BuildPopup(scene);
    // Kept across loads from the first menu on; a later menu's connector gives way to it.
    scene.CreateObject("Online Connector").AddComponent<game::OnlineConnector>().dressOtherCars =
        [](vehicle::VehicleController& car) {
            // Other players' cars get the networked look in place of the garage's mod applier,
            // again only after dressing succeeded.
            if (DressCar(car)) FitNetworkedCarLook(car);
        };
}

}  // namespace content
