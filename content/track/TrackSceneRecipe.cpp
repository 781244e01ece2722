#include "content/track/TrackSceneRecipe.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "content/hud/RaceScreenBuilder.h"
#include "content/track/FieldOfViewAnimation.h"
#include "content/track/TrackInfo.h"
#include "content/visuals/CarVisuals.h"
#include "content/visuals/TrackVisuals.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/KeyframeAnimation.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/TextLabel.h"
#include "game/effects/RainCameraTrigger.h"
#include "game/effects/SetFOVFromAnim.h"
#include "game/shared/InfoDisplayer.h"
#include "game/online/OnlineScoreboard.h"
#include "game/race/CarRecovery.h"
#include "game/race/CheckOutOfBounds.h"
#include "game/race/GameplayManager.h"
#include "game/race/NoDriftZone.h"
#include "game/race/Obstacle.h"
#include "game/race/Waypoint.h"
#include "game/race/WaypointManager.h"
#include "game/traffic/TrafficCarContainer.h"
#include "game/traffic/TrafficCarsSpawner.h"
#include "kits/rain/RainCameraController.h"
#include "kits/vehicle/PlayerCamera.h"
#include "kits/vehicle/RunRecorder.h"
#include "kits/vehicle/VehicleController.h"

namespace content {
namespace {

using engine::Quat;
using engine::SceneObject;
using engine::Vec3;

constexpr float kVolumeHeight = 5.0f;  // (m) of trigger volumes standing on the road

Quat FacingAlong(Vec3 forward) { return glm::angleAxis(std::atan2(forward.x, forward.z), engine::kUp); }

/// The rotation of a camera at `from` looking at `to`, without roll.
Quat LookingAt(Vec3 from, Vec3 to) {
    const Vec3 f = glm::normalize(to - from);
    const Quat yaw = glm::angleAxis(std::atan2(f.x, f.z), engine::kUp);
    const Quat pitch = glm::angleAxis(std::asin(-std::clamp(f.y, -1.0f, 1.0f)), engine::kRight);
    return yaw * pitch;
}

/// A static trigger box across the road at a lap fraction.
SceneObject& AcrossTheRoad(SceneObject& parent, const std::string& name, const TrackGeometry& geometry,
                           const TrackData& data, float at, float length) {
    const TrackSample sample = geometry.AtLap(at);
    SceneObject& volume = parent.CreateChild(name);
    volume.SetPose(sample.position + Vec3(0.0f, kVolumeHeight * 0.5f, 0.0f), FacingAlong(sample.forward));
    auto& trigger = volume.AddComponent<engine::BoxCollider>();
    trigger.isTrigger = true;
    trigger.size = {data.roadWidth + 2.0f * data.wallDistance, kVolumeHeight, length};
    return volume;
}

void BuildGroundAndRoad(engine::Scene& scene, const TrackGeometry& geometry, const TrackData& data) {
    const int road = engine::Layers::Index("Road");
    // The drivable surface reaches the walls (the verges are driven on too), and the ground lies well below it,
    // so a car on the track is never tested against the ground's box, only against the road's triangles.
    const float verge = data.wallDistance + 1.0f;
    const std::vector<bool> covered = geometry.CoveredSamples();
    const bool anyCovered = std::find(covered.begin(), covered.end(), true) != covered.end();
    SceneObject& surface = scene.CreateObject("Road");
    surface.SetLayer(road);
    auto& collider = surface.AddComponent<engine::MeshCollider>();
    collider.friction = data.roadFriction;  // a wet road: the tyres on it grip less
    collider.mesh = std::make_shared<engine::TriangleMesh>(
        anyCovered ? geometry.RoadMesh(verge, [&](std::size_t i) { return !covered[i]; }) : geometry.RoadMesh(verge));
    if (anyCovered) {
        // Under a roof the road stays dry.
        SceneObject& dry = scene.CreateObject("Road Under Cover");
        dry.SetLayer(road);
        dry.AddComponent<engine::MeshCollider>().mesh =
            std::make_shared<engine::TriangleMesh>(geometry.RoadMesh(verge, [&](std::size_t i) { return static_cast<bool>(covered[i]); }));
    }

    SceneObject& ground = scene.CreateObject("Ground");
    ground.SetLayer(road);  // landing on the grass beyond the walls is no crash either
    ground.SetPosition({0.0f, -1.5f, 0.0f});
    ground.AddComponent<engine::BoxCollider>().size = {4000.0f, 1.0f, 4000.0f};
}

void BuildWalls(engine::Scene& scene, const TrackGeometry& geometry) {
    SceneObject& walls = scene.CreateObject("Walls");
    auto& collider = walls.AddComponent<engine::MeshCollider>();
    collider.mesh = std::make_shared<engine::TriangleMesh>(geometry.WallMesh());
    collider.friction = 0.3f;  // cars scrape along rather than stick
}

void BuildProps(engine::Scene& scene, const TrackGeometry& geometry, const TrackData& data) {
    struct Kind {
        Vec3 size;
        float mass;
    };
    const auto kindOf = [](const std::string& kind) {
        if (kind == "barrel") return Kind{{0.6f, 0.9f, 0.6f}, 30.0f};
        if (kind == "crate") return Kind{{1.0f, 1.0f, 1.0f}, 40.0f};
        return Kind{{0.4f, 0.7f, 0.4f}, 4.0f};  // cone
    };
    SceneObject& props = scene.CreateObject("Props");
    const int layer = engine::Layers::Index("Prop");
    for (const PropData& row : data.props) {
        const Kind kind = kindOf(row.kind);
        for (int i = 0; i < row.count; ++i) {
            const TrackSample sample = geometry.AtDistance((data.startAt + row.at) * geometry.Length() + 2.0f * i);
            const float lateral = row.side * (data.roadWidth * 0.5f + row.offset + kind.size.x * 0.5f);
            SceneObject& prop = props.CreateChild(row.kind);
            prop.SetLayer(layer);
            prop.SetPose(sample.position + sample.right * lateral + Vec3(0.0f, kind.size.y * 0.5f, 0.0f),
                         FacingAlong(sample.forward));
            prop.AddComponent<engine::RigidBody>().mass = kind.mass;
            prop.AddComponent<engine::BoxCollider>().size = kind.size;
            prop.AddComponent<game::Obstacle>().name = row.kind;
        }
    }
}

constexpr float kRideHeight = 0.6f;  // (m) a car is put down this far above the road: the grid, a reset

std::vector<engine::Handle<SceneObject>> BuildStartGrid(engine::Scene& scene, const TrackGeometry& geometry,
                                                        const TrackData& data) {
    // Nine places, three abreast, the pole in the middle of the front row just behind the start line.
    SceneObject& grid = scene.CreateObject("Start Grid");
    std::vector<engine::Handle<SceneObject>> places;
    constexpr float kLanes[3] = {0.0f, -3.5f, 3.5f};
    for (int i = 0; i < 9; ++i) {
        const TrackSample sample = geometry.AtLap(0.0f);
        const TrackSample at = geometry.AtDistance(sample.distance - 6.0f - data.gridSpacing * static_cast<float>(i / 3));
        SceneObject& place = grid.CreateChild("Start " + std::to_string(i + 1));
        place.SetPose(at.position + at.right * kLanes[i % 3] + Vec3(0.0f, kRideHeight, 0.0f), FacingAlong(at.forward));
        places.emplace_back(&place);
    }
    return places;
}

void BuildCourseRules(engine::Scene& scene, const TrackGeometry& geometry, const TrackData& data) {
    SceneObject& zones = scene.CreateObject("Speed Limit Zones");
    for (const SpeedLimitZoneData& zone : data.speedLimitZones) {
        const float middle = zone.at + 0.5f * zone.length / geometry.Length();
        SceneObject& volume = AcrossTheRoad(zones, "Zone " + std::to_string(static_cast<int>(zone.speedLimit)), geometry,
                                            data, middle, zone.length);
        volume.AddComponent<game::NoDriftZone>().speedLimit = zone.speedLimit;
    }

    SceneObject& lap = scene.CreateObject("Checkpoints");
    auto& manager = lap.AddComponent<game::WaypointManager>();
    SceneObject& finish = AcrossTheRoad(lap, "Start Finish", geometry, data, 0.0f, 2.0f);
    manager.startFinishWaypoint = &finish.AddComponent<game::Waypoint>();
    for (std::size_t i = 0; i < data.checkpoints.size(); ++i)
        AcrossTheRoad(lap, "Checkpoint " + std::to_string(i + 1), geometry, data, data.checkpoints[i], 2.0f)
            .AddComponent<game::Waypoint>();

    // A car that gets over the walls onto the grass (its top 1 m below the road), or below the world, is off the
    // track and put back on the grid. The volume's top lies 0.1 m under the road: the chassis of the tallest car
    // standing on the grass reaches down past it, the lowest car's chassis on the road stays 0.3 m above it even
    // with its springs fully compressed.
    constexpr float kBoundsTop = -0.1f;     // (m)
    constexpr float kBoundsBottom = -40.0f;  // (m)
    SceneObject& bounds = scene.CreateObject("Out Of Bounds");
    bounds.SetPosition({0.0f, 0.5f * (kBoundsTop + kBoundsBottom), 0.0f});
    auto& volume = bounds.AddComponent<engine::BoxCollider>();
    volume.isTrigger = true;
    volume.size = {6000.0f, kBoundsTop - kBoundsBottom, 6000.0f};
    bounds.AddComponent<game::CheckOutOfBounds>();
}

SceneObject& BuildIntroRig(engine::Scene& scene, const TrackData& data) {
    SceneObject& rig = scene.CreateObject("Intro Camera Rig");
    auto& flight = rig.AddComponent<engine::KeyframeAnimation>();
    for (const CameraKey& key : data.introCamera) flight.keys.push_back({key.time, key.position, LookingAt(key.position, key.lookAt)});
    // The rig's own lens zooms through the flight and hands its field of view to the player camera riding it;
    // it never draws itself.
    auto& lens = rig.AddComponent<engine::Camera>();
    lens.priority = std::numeric_limits<int>::min();
    auto& zoom = rig.AddComponent<FieldOfViewAnimation>();
    for (const CameraKey& key : data.introCamera) zoom.keys.push_back({key.time, key.fieldOfView});
    rig.AddComponent<game::SetFOVFromAnim>();
    return rig;
}

/// Rain round the player camera, which every cover switches off while the player's car is under it.
void BuildWeather(engine::Scene& scene, SceneObject& camera, const TrackGeometry& geometry, const TrackData& data) {
    if (!data.rain) return;
    SceneObject& rain = camera.CreateChild("Rain");
    rain.AddComponent<rain::RainCameraController>();
    SceneObject& covers = scene.CreateObject("Covers");
    for (std::size_t i = 0; i < data.covers.size(); ++i) {
        const CoverData& cover = data.covers[i];
        const float middle = cover.at + 0.5f * cover.length / geometry.Length();
        SceneObject& volume =
            AcrossTheRoad(covers, "Cover " + std::to_string(i + 1) + " " + cover.kind, geometry, data, middle, cover.length);
        volume.AddComponent<game::RainCameraTrigger>().objects.emplace_back(&rain);
    }
}

/// Traffic on two lanes, one each way, on tracks that have it.
void BuildTraffic(engine::Scene& scene, const TrackGeometry& geometry, const TrackData& data) {
    const TrafficData& traffic = data.traffic;
    if (traffic.vehicles <= 0) return;
    std::vector<Vec3> withRace, againstRace;
    for (const TrackSample& sample : geometry.Samples()) {
        withRace.push_back(sample.position + sample.right * traffic.laneOffset);
        againstRace.push_back(sample.position - sample.right * traffic.laneOffset);
    }
    std::reverse(againstRace.begin(), againstRace.end());
    // City driving: gentle in the bends, never faster than the cruise speed.
    const auto lane = [&](const std::vector<Vec3>& path) {
        return std::make_shared<const vehicle::RacingLine>(
            vehicle::RacingLine::FromPath(path, /*closed=*/true, 2.2f, 2.5f, traffic.cruiseSpeed, 12.0f));
    };

    // Places on the centre line, clear of the grid and of the first stretch the race drives; each car turns
    // into the lane that runs its way.
    SceneObject& places = scene.CreateObject("Traffic Spawn Places");
    const float length = geometry.Length();
    constexpr float kClearBehind = 40.0f;  // (m) behind the start line
    constexpr float kClearAhead = 140.0f;  // (m) after it
    int count = 0;
    for (float along = kClearAhead; along < length - kClearBehind; along += traffic.spawnSpacing) {
        const TrackSample at = geometry.AtLap(along / length);
        places.CreateChild("Traffic Place " + std::to_string(++count))
            .SetPose(at.position + Vec3(0.0f, 0.6f, 0.0f), FacingAlong(at.forward));
    }

    SceneObject& root = scene.CreateObject("Traffic");
    auto& spawner = root.AddComponent<game::TrafficCarsSpawner>();
    spawner.maximumVehicles = traffic.vehicles;
    spawner.spawnPointsContainer = &places;
    spawner.lanes = {lane(withRace), lane(againstRace)};
    spawner.carLayer = engine::Layers::Index("Traffic");
    spawner.dressCar = [lit = data.isNight || data.rain](vehicle::VehicleController& car) {
        DressCar(car);
        car.lowBeamHeadlightsOn = lit;
    };
    for (const std::string& name : traffic.cars)
        if (auto car = engine::Resources::Load<vehicle::CarTemplate>(name)) spawner.spawnableTrafficCars.push_back(std::move(car));
    root.AddComponent<game::TrafficCarContainer>();
}

void BuildPopup(engine::Scene& scene) {
    SceneObject& canvasObject = scene.CreateObject("Popup Canvas");
    canvasObject.AddComponent<engine::Canvas>().sortOrder = 10;
    auto& popup = canvasObject.AddComponent<game::InfoDisplayer>();
    const auto panel = [&](const char* name, engine::Handle<SceneObject>& slot, engine::Handle<engine::TextLabel>& text) {
        SceneObject& object = canvasObject.CreateChild(name);
        // Bottom centre, clear of the points and combo at the top and the speed gauge at the bottom right.
        object.AddComponent<engine::RectLayout>().Place({0.5f, 0.2f}, {0.0f, 0.0f}, {720.0f, 110.0f});
        SceneObject& label = object.CreateChild("Text");
        auto& layout = label.AddComponent<engine::RectLayout>();
        layout.anchorMin = {0.0f, 0.0f};
        layout.anchorMax = {1.0f, 1.0f};
        layout.sizeDelta = {0.0f, 0.0f};
        text = &label.AddComponent<engine::TextLabel>();
        text->fontSize = 44.0f;
        object.SetActive(false);
        slot = &object;
    };
    panel("Not Enough Money", popup.notEnoughMoney, popup.notEnoughMoneyDescText);
    panel("Reward", popup.reward, popup.rewardDescText);
    panel("Info", popup.info, popup.infoDescText);
}

}  // namespace

void TrackSceneRecipe::Prepare(engine::LoadProgress& progress) {
    // May run on a loading thread: read and compute only.
    auto json = engine::Resources::ReadJson(asset);
    progress.Report(0.4f);
    if (!json) return;
    try {
        data = TrackData::FromJson(*json);
    } catch (const std::exception& error) {
        engine::Log::Error("content", "Track " + asset + " is unusable: " + error.what());
        return;
    }
    geometry = std::make_shared<TrackGeometry>(*data);
    progress.Report(1.0f);
}

void TrackSceneRecipe::Build(engine::Scene& scene) {
    if (!geometry) {
        engine::Log::Error("content", "Track " + asset + " could not be built");
        return;
    }
    SceneObject& track = scene.CreateObject("Track");
    auto& info = track.AddComponent<TrackInfo>();
    info.data = data;
    info.geometry = geometry;
    std::vector<Vec3> path;
    for (const TrackSample& sample : geometry->Samples()) path.push_back(sample.position);
    info.racingLine = std::make_shared<vehicle::RacingLine>(vehicle::RacingLine::FromPath(path, /*closed=*/true));

    BuildGroundAndRoad(scene, *geometry, *data);
    BuildWalls(scene, *geometry);
    BuildProps(scene, *geometry, *data);
    BuildCourseRules(scene, *geometry, *data);
    SceneObject& rig = BuildIntroRig(scene, *data);

    SceneObject& camera = scene.CreateObject("Player Camera");
    camera.AddComponent<vehicle::PlayerCamera>();
    camera.AddComponent<engine::AudioListener>();
    BuildWeather(scene, camera, *geometry, *data);
    BuildTraffic(scene, *geometry, *data);
    scene.CreateObject("Run Recorder").AddComponent<vehicle::RunRecorder>();

    SceneObject& race = scene.CreateObject("Race");
    auto& manager = race.AddComponent<game::GameplayManager>();
    manager.countDown = data->countDown;
    manager.introCamera = &rig;
    manager.targetTime = data->targetTime;
    manager.targetScore1 = data->targetScore1;
    manager.targetScore2 = data->targetScore2;
    manager.targetScore3 = data->targetScore3;
    manager.speedLimit = data->speedLimit;
    manager.isNight = data->isNight || data->rain;  // the low beams go on in the dark and in the rain
    manager.spawnPoint = BuildStartGrid(scene, *geometry, *data);
    auto& recovery = race.AddComponent<game::CarRecovery>();
    recovery.line = info.racingLine;
    recovery.rideHeight = kRideHeight;

    scene.CreateObject("Online Scores").AddComponent<game::OnlineScoreboard>();  // idle in an offline race

    AddTrackVisuals(scene, *geometry, *data);
    rig.FindComponent<game::SetFOVFromAnim>()->targetCamera = camera.FindComponent<engine::Camera>();
    BuildPopup(scene);
    RaceScreenBuilder::Build(scene);
}

}  // namespace content
