#include "content/visuals/TrackVisuals.h"

// Sections: palette and helpers · ground, road and markings · walls · props · buildings, street lights and the
// start gantry · covers · sun, sky and camera · AddTrackVisuals.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "content/visuals/PlayerCarDresser.h"
#include "content/visuals/PropMeshes.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/LensFlare.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkidMarks.h"
#include "engine/render/SmokeParticles.h"
#include "engine/render/StaticBatching.h"
#include "game/effects/ChildFlare.h"
#include "game/effects/LensFlareBrightness.h"
#include "game/effects/StaticBatcher.h"
#include "game/options/ImageEffectsOptions.h"
#include "game/race/Obstacle.h"
#include "kits/vehicle/PlayerCamera.h"

namespace content {
namespace {

using engine::Color;
using engine::MeshBuilder;
using engine::MeshRenderer;
using engine::Quat;
using engine::SceneObject;
using engine::Vec3;

// --- Palette and helpers -----------------------------------------------------------------------------------

constexpr Color kAsphalt{0.085f, 0.085f, 0.09f, 1.0f};
constexpr Color kGrass{0.11f, 0.22f, 0.055f, 1.0f};
constexpr Color kVerge{0.14f, 0.27f, 0.07f, 1.0f};
constexpr Color kKerbRed{0.62f, 0.03f, 0.03f, 1.0f};
constexpr Color kKerbWhite{0.82f, 0.82f, 0.8f, 1.0f};
constexpr Color kLinePaint{0.78f, 0.78f, 0.74f, 1.0f};
constexpr Color kChequerDark{0.03f, 0.03f, 0.03f, 1.0f};
constexpr Color kConcrete{0.42f, 0.42f, 0.4f, 1.0f};
constexpr Color kTyre{0.025f, 0.025f, 0.025f, 1.0f};
constexpr Color kTyreWorn{0.06f, 0.06f, 0.065f, 1.0f};
constexpr Color kSteel{0.3f, 0.31f, 0.33f, 1.0f};
constexpr Color kLampWarm{1.0f, 0.8f, 0.55f, 1.0f};
constexpr Color kWetAsphalt{0.05f, 0.052f, 0.058f, 1.0f};
constexpr Color kTunnelTiles{0.5f, 0.48f, 0.42f, 1.0f};
constexpr Color kTunnelRoof{0.2f, 0.2f, 0.21f, 1.0f};
constexpr Color kTunnelLamp{1.0f, 0.86f, 0.62f, 1.0f};

constexpr float kKerbWidth = 1.0f;        // (m) red and white strip outside each road edge
constexpr float kMarkingLift = 0.01f;     // (m) paint sits this far above the asphalt so it wins the depth test
constexpr float kGroundDepth = 0.06f;     // (m) the grass plane lies this far below the road
constexpr float kTyreCurvature = 1.0f / 50.0f;  // (1/m) walls on the outside of bends tighter than this are tyres
constexpr float kStreetLightSpacing = 38.0f;    // (m) along the track, sides alternating
constexpr float kStreetLightHeight = 8.0f;      // (m)
constexpr float kStreetLightArm = 3.0f;         // (m) reaching over the verge towards the road
constexpr float kBuildingSpacing = 26.0f;       // (m) between building candidates along each side
constexpr float kGantryHeight = 6.5f;           // (m) under the start gantry's beam
constexpr float kWetSpecular = 0.85f;           // the sheen of standing water on tarmac
constexpr float kWetShininess = 36.0f;
constexpr float kCoverHeight = 5.6f;            // (m) clear height under a tunnel roof or a bridge deck
constexpr float kLampFlarePerIntensity = 0.25f; // a street lamp's glare per unit of its light's intensity

Quat FacingAlong(Vec3 forward) { return glm::angleAxis(std::atan2(forward.x, forward.z), engine::kUp); }

/// Repeatable scatter for the scenery; it must not draw from the game's random stream, which the race uses.
class Scatter {
public:
    explicit Scatter(std::uint32_t seed) : state(seed ? seed : 0x2545F491u) {}
    float Next() {  // 0..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
    float Range(float low, float high) { return low + (high - low) * Next(); }

private:
    std::uint32_t state;
};

std::uint32_t SeedOf(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return hash;
}

/// A strip between two lateral offsets (m, positive to the right of the centre line), `lift` above the road,
/// for the segments from sample i to i + 1 that `keep` picks. Faces up.
void AddRibbon(MeshBuilder& builder, const std::vector<TrackSample>& samples, float from, float to, float lift,
               Color color, const std::function<bool(std::size_t)>& keep = {}) {
    std::vector<Vec3> vertices;
    std::vector<unsigned> indices;
    const Vec3 up{0.0f, lift, 0.0f};
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (keep && !keep(i)) continue;
        const TrackSample& a = samples[i];
        const TrackSample& b = samples[(i + 1) % samples.size()];
        const auto base = static_cast<unsigned>(vertices.size());
        vertices.insert(vertices.end(), {a.position + a.right * from + up, a.position + a.right * to + up,
                                         b.position + b.right * from + up, b.position + b.right * to + up});
        // left, next left, right: cross(b - a, c - a) points up, as on the road mesh.
        indices.insert(indices.end(), {base, base + 2, base + 1, base + 1, base + 2, base + 3});
    }
    builder.AddTriangles(vertices, indices, color);
}

MeshRenderer& AddFlat(SceneObject& object, std::shared_ptr<engine::Mesh> mesh, float specular) {
    MeshRenderer& renderer = object.AddComponent<MeshRenderer>(std::move(mesh));
    renderer.material.specular = specular;
    renderer.castShadows = false;  // nothing below it to shade
    return renderer;
}

/// (m) from a point to the nearest centre-line sample, in the ground plane.
float DistanceToCentreLine(const std::vector<TrackSample>& samples, Vec3 point) {
    float best = std::numeric_limits<float>::max();
    for (const TrackSample& sample : samples) {
        const float dx = point.x - sample.position.x;
        const float dz = point.z - sample.position.z;
        best = std::min(best, dx * dx + dz * dz);
    }
    return std::sqrt(best);
}

// --- Ground, road and markings -----------------------------------------------------------------------------

void BuildGroundAndRoad(SceneObject& root, const TrackGeometry& geometry, const TrackData& data,
                        const TrackVisualSettings& settings) {
    const auto& samples = geometry.Samples();
    const float half = data.roadWidth * 0.5f;

    // Grass far enough past every part of the track that the camera never sees its edge before the fog.
    Vec3 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
    for (const TrackSample& sample : samples) {
        low = glm::min(low, sample.position);
        high = glm::max(high, sample.position);
    }
    SceneObject& ground = root.CreateChild("Ground");
    const Vec3 centre = (low + high) * 0.5f;
    ground.SetPosition({centre.x, -kGroundDepth, centre.z});
    const float margin = settings.drawDistance + 100.0f;
    AddFlat(ground, MeshBuilder::Plane({(high.x - low.x) * 0.5f + margin, (high.z - low.z) * 0.5f + margin}, kGrass),
            0.05f);

    // The drivable verges between the kerbs and the walls, at the height the physics gives them.
    MeshBuilder verges;
    AddRibbon(verges, samples, -(half + data.wallDistance), -(half + kKerbWidth), 0.0f, kVerge);
    AddRibbon(verges, samples, half + kKerbWidth, half + data.wallDistance, 0.0f, kVerge);
    AddFlat(root.CreateChild("Verges"), verges.Build(), 0.05f);

    if (!data.rain) {
        AddFlat(root.CreateChild("Road"), MeshBuilder().AddTriangleMesh(geometry.RoadMesh(), kAsphalt).Build(), 0.1f);
    } else {
        // Wet tarmac: darker, and a mirror-sharp highlight of every lamp and of the grey sky; dry under the covers.
        const std::vector<bool> covered = geometry.CoveredSamples();
        MeshRenderer& wet = AddFlat(root.CreateChild("Wet Road"),
                                    MeshBuilder().AddTriangleMesh(geometry.RoadMesh(0.0f, [&](std::size_t i) { return !covered[i]; }),
                                                                  kWetAsphalt).Build(),
                                    kWetSpecular);
        wet.material.shininess = kWetShininess;
        AddFlat(root.CreateChild("Road"),
                MeshBuilder().AddTriangleMesh(geometry.RoadMesh(0.0f, [&](std::size_t i) { return static_cast<bool>(covered[i]); }),
                                              kAsphalt).Build(),
                0.1f);
    }

    // Kerbs: two triangles per sample step, left side first; each step one stripe.
    const engine::TriangleMesh kerbs = geometry.KerbMesh(kKerbWidth);
    AddFlat(root.CreateChild("Kerbs"),
            MeshBuilder()
                .AddTriangles(kerbs.vertices, kerbs.indices,
                              [](std::size_t triangle) { return (triangle / 2) % 2 ? kKerbRed : kKerbWhite; })
                .Build(),
            0.2f);

    // A solid line just inside each edge and a dashed centre line: 2 m of paint, 4 m of gap.
    MeshBuilder markings;
    AddRibbon(markings, samples, -half + 0.25f, -half + 0.4f, kMarkingLift, kLinePaint);
    AddRibbon(markings, samples, half - 0.4f, half - 0.25f, kMarkingLift, kLinePaint);
    AddRibbon(markings, samples, -0.075f, 0.075f, kMarkingLift, kLinePaint, [](std::size_t i) { return i % 3 == 0; });
    AddFlat(root.CreateChild("Markings"), markings.Build(), 0.15f);

    // The start/finish line: two rows of chequers across the road, just above the other paint.
    const TrackSample start = geometry.AtLap(0.0f);
    SceneObject& line = root.CreateChild("Start Line");
    line.SetPose(start.position, FacingAlong(start.forward));
    MeshBuilder chequers;
    constexpr float kSquare = 0.5f;
    const int columns = std::max(1, static_cast<int>(std::round(data.roadWidth / kSquare)));
    const float square = data.roadWidth / static_cast<float>(columns);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < columns; ++column) {
            const float x0 = -half + square * static_cast<float>(column);
            const float z0 = square * (static_cast<float>(row) - 1.0f);
            const float y = 2.0f * kMarkingLift;
            const Color color = (row + column) % 2 ? kChequerDark : kKerbWhite;
            chequers.AddQuad({x0, y, z0}, {x0, y, z0 + square}, {x0 + square, y, z0 + square}, {x0 + square, y, z0},
                             color);
        }
    AddFlat(line, chequers.Build(), 0.15f);
}

// --- Walls -------------------------------------------------------------------------------------------------

/// The wall pieces the physics uses, drawn in 100 m cells so the renderer can skip what is out of view:
/// concrete blocks with a red and white cap, and stacked tyres on the outside of tight bends.
void BuildWalls(SceneObject& root, const TrackGeometry& geometry) {
    SceneObject& walls = root.CreateChild("Walls");
    std::map<std::pair<int, int>, MeshBuilder> cells;
    const std::vector<WallSegment> pieces = geometry.Walls();
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const WallSegment& piece = pieces[index];
        const TrackSample nearest = geometry.AtDistance(geometry.NearestDistance(piece.center));
        const float side = glm::dot(piece.center - nearest.position, nearest.right) < 0.0f ? -1.0f : 1.0f;
        // A right-hand bend (positive curvature) has its outside on the left.
        const bool tyres = std::abs(nearest.curvature) > kTyreCurvature && side * nearest.curvature < 0.0f;
        const auto cell = std::make_pair(static_cast<int>(std::floor(piece.center.x / engine::StaticBatching::kCellSize)),
                                         static_cast<int>(std::floor(piece.center.z / engine::StaticBatching::kCellSize)));
        MeshBuilder& builder = cells[cell];
        const Vec3 half = piece.size * 0.5f;
        if (tyres) {
            const float radius = half.x;
            const int columns = std::max(1, static_cast<int>(piece.size.z / (2.0f * radius)));
            for (int k = 0; k < columns; ++k) {
                const float along = -half.z + radius + (piece.size.z - 2.0f * radius) * static_cast<float>(k) /
                                                            static_cast<float>(std::max(columns - 1, 1));
                builder.AddCylinder(piece.center + piece.rotation * Vec3(0.0f, 0.0f, along), engine::kUp, radius,
                                    piece.size.y, 10, k % 2 ? kTyre : kTyreWorn);
            }
            // The belt strapped along the face towards the road.
            const Vec3 belt{-side * (half.x + 0.02f), 0.15f * half.y, 0.0f};
            builder.AddBox(piece.center + piece.rotation * belt, {0.02f, 0.18f * half.y, half.z},
                           index % 2 ? kKerbRed : kKerbWhite, piece.rotation);
        } else {
            builder.AddBox(piece.center, half, kConcrete, piece.rotation);
            // Neighbouring pieces overlap at the joints; caps of two sizes keep their faces from fighting there.
            const float cap = index % 2 ? 0.045f : 0.04f;
            builder.AddBox(piece.center + Vec3(0.0f, half.y + cap, 0.0f), {half.x + 0.5f * cap, cap, half.z},
                           index % 2 ? kKerbRed : kKerbWhite, piece.rotation);
        }
    }
    int made = 0;
    for (const auto& [cell, builder] : cells) {
        SceneObject& section = walls.CreateChild("Wall Section " + std::to_string(made++));
        section.AddComponent<MeshRenderer>(builder.Build()).material.specular = 0.1f;
    }
}

// --- Props -------------------------------------------------------------------------------------------------

/// A mesh on every prop the recipe made (found by its Obstacle), lowered so it stands where its box collider
/// touches the ground: the recipe puts the prop's origin at the centre of that box.
int DressProps(engine::Scene& scene) {
    struct Shifted {
        std::string kind;
        float drop = 0.0f;
        std::shared_ptr<engine::Mesh> mesh;
    };
    std::vector<Shifted> cache;
    const auto meshFor = [&](const std::string& kind, Vec3 box) {
        const float drop = box.y * 0.5f;
        for (const Shifted& entry : cache)
            if (entry.kind == kind && entry.drop == drop) return entry.mesh;
        std::shared_ptr<engine::Mesh> shape;
        if (kind == "cone")
            shape = PropMeshes::Cone();
        else if (kind == "barrel")
            shape = PropMeshes::Barrel();
        else if (kind == "crate")
            shape = PropMeshes::Crate(box.y);
        else
            shape = MeshBuilder().AddBox({0.0f, box.y * 0.5f, 0.0f}, box * 0.5f, kConcrete).Build();
        auto mesh = MeshBuilder().AddMesh(*shape, glm::translate(engine::Mat4(1.0f), Vec3(0.0f, -drop, 0.0f))).Build();
        cache.push_back({kind, drop, mesh});
        return mesh;
    };

    constexpr Color kBarrelPaints[] = {{0.55f, 0.05f, 0.03f, 1.0f}, {0.05f, 0.18f, 0.5f, 1.0f}, {0.6f, 0.45f, 0.04f, 1.0f}};
    int dressed = 0;
    for (SceneObject* object : scene.Objects()) {
        const game::Obstacle* obstacle = object->FindComponent<game::Obstacle>();
        if (!obstacle || object->FindComponent<MeshRenderer>()) continue;
        const engine::BoxCollider* box = object->FindComponent<engine::BoxCollider>();
        const Vec3 size = box ? box->size : Vec3(0.5f);
        MeshRenderer& renderer = object->AddComponent<MeshRenderer>(meshFor(obstacle->name, size));
        if (obstacle->name == "barrel") {
            renderer.material.baseColor = kBarrelPaints[dressed % 3];
            renderer.material.specular = 0.45f;
        }
        ++dressed;
    }
    return dressed;
}

// --- Buildings, street lights and the start gantry ---------------------------------------------------------

struct Scenery {
    std::vector<SceneObject*> statics;  // handed to static batching
    int buildings = 0;
    int streetLights = 0;
};

/// (m) from point p to the segment a-b, in the ground plane.
float DistanceToSegment(Vec3 p, Vec3 a, Vec3 b) {
    const engine::Vec2 q{p.x, p.z}, s{a.x, a.z}, e{b.x, b.z};
    const engine::Vec2 d = e - s;
    const float t = glm::dot(d, d) > 0.0f ? std::clamp(glm::dot(q - s, d) / glm::dot(d, d), 0.0f, 1.0f) : 0.0f;
    return glm::length(q - (s + d * t));
}

void BuildBuildings(SceneObject& parent, const TrackGeometry& geometry, const TrackData& data, Scenery& scenery) {
    static constexpr Color kWalls[] = {{0.55f, 0.47f, 0.38f, 1.0f}, {0.45f, 0.45f, 0.47f, 1.0f}, {0.42f, 0.2f, 0.14f, 1.0f},
                                       {0.36f, 0.43f, 0.52f, 1.0f}, {0.68f, 0.63f, 0.53f, 1.0f}};
    const auto& samples = geometry.Samples();
    const float keepOut = data.roadWidth * 0.5f + data.wallDistance + 4.0f;  // from the centre line of any stretch
    Scatter scatter(SeedOf(data.displayName) ^ 0x9E3779B9u);
    struct Placed {
        Vec3 centre;
        float radius;
    };
    std::vector<Placed> placed;
    int seed = 0;
    for (float along = 0.0f; along < geometry.Length(); along += kBuildingSpacing) {
        for (const float side : {-1.0f, 1.0f}) {
            const float skip = scatter.Next();
            const Vec3 size{scatter.Range(10.0f, 22.0f), scatter.Range(7.0f, 28.0f), scatter.Range(9.0f, 18.0f)};
            const float setback = scatter.Range(6.0f, 34.0f);
            const std::size_t wall = static_cast<std::size_t>(scatter.Next() * 5.0f) % 5;
            if (skip < 0.3f) continue;  // gaps keep the skyline from looking like a fence
            const TrackSample at = geometry.AtDistance(along + side * 7.0f);
            const Vec3 centre = at.position + at.right * (side * (keepOut + setback + size.x * 0.5f));
            const Quat rotation = FacingAlong(at.forward);
            const float radius = 0.5f * std::hypot(size.x, size.z);

            bool clear = DistanceToCentreLine(samples, centre) > keepOut + radius * 0.5f;
            for (const float cx : {-0.5f, 0.5f})
                for (const float cz : {-0.5f, 0.5f})
                    clear = clear && DistanceToCentreLine(samples, centre + rotation * Vec3(cx * size.x, 0.0f, cz * size.z)) > keepOut;
            for (const Placed& other : placed) clear = clear && glm::distance(centre, other.centre) > radius + other.radius + 2.0f;
            // The intro flight must not pass through a block.
            for (std::size_t k = 0; clear && k < data.introCamera.size(); ++k) {
                const Vec3 a = data.introCamera[k].position;
                const Vec3 b = data.introCamera[std::min(k + 1, data.introCamera.size() - 1)].position;
                clear = DistanceToSegment(centre, a, b) > radius + 8.0f;
            }
            if (!clear) continue;

            placed.push_back({centre, radius});
            SceneObject& building = parent.CreateChild("Building " + std::to_string(scenery.buildings + 1));
            building.SetPose(centre, rotation);
            building.AddComponent<MeshRenderer>(PropMeshes::Building(size, kWalls[wall], static_cast<std::uint32_t>(++seed)))
                .material.specular = 0.15f;
            scenery.statics.push_back(&building);
            ++scenery.buildings;
        }
    }
}

void BuildStreetLights(SceneObject& parent, const TrackGeometry& geometry, const TrackData& data, Scenery& scenery) {
    const auto& samples = geometry.Samples();
    const float lateral = data.roadWidth * 0.5f + data.wallDistance + 1.1f;  // just behind the wall
    const auto pole = PropMeshes::StreetLight(kStreetLightHeight, kStreetLightArm);
    const auto lamp = PropMeshes::StreetLightLamp();
    const bool lit = data.isNight || data.rain;  // the street lamps burn at night and under rain clouds
    engine::Material glass;
    glass.emission = lit ? Color{1.0f, 0.85f, 0.6f, 1.6f} : Color{0.0f, 0.0f, 0.0f, 1.0f};
    glass.specular = 0.6f;
    int index = 0;
    for (float along = 12.0f; along < geometry.Length() - 6.0f; along += kStreetLightSpacing, ++index) {
        const float side = index % 2 ? 1.0f : -1.0f;
        const TrackSample at = geometry.AtDistance(along);
        const Vec3 foot = at.position + at.right * (side * lateral);
        // Where another stretch runs close by, the pole would stand on it.
        if (DistanceToCentreLine(samples, foot) < lateral - 0.3f) continue;

        SceneObject& post = parent.CreateChild("Street Light " + std::to_string(scenery.streetLights + 1));
        post.SetPose(foot, FacingAlong(-at.right * side));  // the arm reaches towards the road
        post.AddComponent<MeshRenderer>(pole).material.specular = 0.4f;
        SceneObject& head = post.CreateChild("Lamp");
        head.SetLocalPosition(PropMeshes::StreetLightLampPosition(kStreetLightHeight, kStreetLightArm));
        head.AddComponent<MeshRenderer>(lamp, glass).castShadows = false;
        scenery.statics.push_back(&post);
        scenery.statics.push_back(&head);
        if (lit) {
            // The light and its glare on one object, the glare following the light; a small glint below it
            // shines with the glare.
            SceneObject& beam = head.CreateChild("Lamp Light");
            beam.SetLocalRotation(engine::RotationFromEulerDegrees({90.0f, 0.0f, 0.0f}));  // straight down
            engine::Light& light = beam.AddComponent<engine::Light>();
            light.type = engine::LightType::Spot;
            light.color = kLampWarm;
            light.intensity = 2.2f;
            light.range = 22.0f;
            light.spotAngle = 120.0f;
            engine::LensFlare& flare = beam.AddComponent<engine::LensFlare>();
            flare.size = 0.07f;
            beam.AddComponent<game::LensFlareBrightness>().multiplier = kLampFlarePerIntensity;
            SceneObject& glint = beam.CreateChild("Lamp Glint");
            glint.AddComponent<engine::LensFlare>().size = 0.025f;
            glint.AddComponent<game::ChildFlare>();
        }
        ++scenery.streetLights;
    }
}

void BuildGantry(SceneObject& parent, const TrackGeometry& geometry, const TrackData& data, Scenery& scenery) {
    const TrackSample start = geometry.AtLap(0.0f);
    const float reach = data.roadWidth * 0.5f + data.wallDistance + 1.2f;  // posts behind the walls
    MeshBuilder builder;
    for (const float side : {-1.0f, 1.0f})
        builder.AddBox({side * reach, (kGantryHeight + 1.2f) * 0.5f, 0.0f}, {0.25f, (kGantryHeight + 1.2f) * 0.5f, 0.25f}, kSteel);
    builder.AddBox({0.0f, kGantryHeight + 0.6f, 0.0f}, {reach, 0.6f, 0.2f}, kSteel);
    // Chequered banners on both faces of the beam.
    constexpr int kChequers = 16;
    const float width = 2.0f * reach / kChequers;
    for (const float face : {-1.0f, 1.0f})
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < kChequers; ++column) {
                const float x = -reach + width * (static_cast<float>(column) + 0.5f);
                builder.AddBox({x, kGantryHeight + 0.3f + 0.6f * static_cast<float>(row), face * 0.22f}, {width * 0.5f, 0.3f, 0.02f},
                               (row + column) % 2 ? kChequerDark : kKerbWhite);
            }
    SceneObject& gantry = parent.CreateChild("Start Gantry");
    gantry.SetPose(start.position, FacingAlong(start.forward));
    gantry.AddComponent<MeshRenderer>(builder.Build()).material.specular = 0.3f;
    scenery.statics.push_back(&gantry);
}

// --- Covers ------------------------------------------------------------------------------------------------

/// Tunnels (walls up to a roof over the whole road, lamps along its ceiling) and bridges (a deck across the road
/// on pillars behind the walls), one piece per sample step, handed to static batching as one group.
void BuildCovers(SceneObject& root, const TrackGeometry& geometry, const TrackData& data) {
    if (data.covers.empty()) return;
    SceneObject& group = root.CreateChild("Covers");
    const float half = data.roadWidth * 0.5f + data.wallDistance + 0.6f;  // out to the far face of the walls
    const float step = geometry.Length() / static_cast<float>(geometry.Samples().size());
    for (std::size_t index = 0; index < data.covers.size(); ++index) {
        const CoverData& cover = data.covers[index];
        const float entrance = (data.startAt + cover.at) * geometry.Length();
        SceneObject& piece = group.CreateChild("Cover " + std::to_string(index + 1));
        MeshBuilder builder;
        MeshBuilder lamps;
        if (cover.kind == "tunnel") {
            for (float along = 0.0f; along < cover.length; along += step) {
                const TrackSample at = geometry.AtDistance(entrance + along + step * 0.5f);
                const Quat facing = FacingAlong(at.forward);
                const float reach = step * 0.5f + 0.05f;  // a little overlap so the bends show no seams
                for (const float side : {-1.0f, 1.0f})
                    builder.AddBox(at.position + at.right * (side * (half + 0.3f)) + Vec3(0.0f, kCoverHeight * 0.5f, 0.0f),
                                   {0.3f, kCoverHeight * 0.5f, reach}, kTunnelTiles, facing);
                builder.AddBox(at.position + Vec3(0.0f, kCoverHeight + 0.35f, 0.0f), {half + 0.6f, 0.35f, reach}, kTunnelRoof, facing);
                if (static_cast<int>(along / step) % 3 == 0)
                    lamps.AddBox(at.position + Vec3(0.0f, kCoverHeight - 0.05f, 0.0f), {1.2f, 0.05f, 0.35f}, kTunnelLamp, facing);
            }
        } else {
            const TrackSample at = geometry.AtDistance(entrance + cover.length * 0.5f);
            const Quat facing = FacingAlong(at.forward);
            const float span = half + 6.0f;
            builder.AddBox(at.position + Vec3(0.0f, kCoverHeight + 0.6f, 0.0f), {span, 0.6f, cover.length * 0.5f}, kConcrete, facing);
            for (const float side : {-1.0f, 1.0f}) {
                builder.AddBox(at.position + at.right * (side * span) + Vec3(0.0f, kCoverHeight + 1.6f, 0.0f),
                               {0.15f, 0.4f, cover.length * 0.5f}, kSteel, facing);  // parapets
                for (const float end : {-0.35f, 0.35f})
                    builder.AddBox(at.position + at.right * (side * (half + 0.9f)) + at.forward * (end * cover.length) +
                                       Vec3(0.0f, kCoverHeight * 0.5f, 0.0f),
                                   {0.5f, kCoverHeight * 0.5f, 0.5f}, kConcrete, facing);  // pillars behind the walls
            }
        }
        piece.AddComponent<MeshRenderer>(builder.Build()).material.specular = 0.15f;
        if (lamps.VertexCount() > 0) {
            SceneObject& strip = piece.CreateChild("Tunnel Lamps");
            MeshRenderer& glow = strip.AddComponent<MeshRenderer>(lamps.Build());
            glow.material.emission = {1.0f, 0.86f, 0.62f, 2.0f};
            glow.castShadows = false;
            // A few real lights so cars and the road inside are lit.
            for (float along = cover.length * 0.2f; along < cover.length; along += cover.length * 0.3f) {
                const TrackSample at = geometry.AtDistance(entrance + along);
                SceneObject& lampObject = strip.CreateChild("Tunnel Light");
                lampObject.SetPose(at.position + Vec3(0.0f, kCoverHeight - 0.3f, 0.0f), engine::IdentityRotation());
                engine::Light& light = lampObject.AddComponent<engine::Light>();
                light.type = engine::LightType::Point;
                light.color = kTunnelLamp;
                light.intensity = 1.6f;
                light.range = 18.0f;
            }
        }
    }
    group.AddComponent<game::StaticBatcher>().target = &group;
}

// --- Sun, sky and camera -----------------------------------------------------------------------------------

void BuildSky(SceneObject& root, const TrackData& data, const TrackVisualSettings& settings) {
    engine::Environment& env = root.AddComponent<engine::RenderSettings>().environment;
    env.fogDensity = engine::Environment::FogDensityFor(settings.drawDistance);
    SceneObject& sun = root.CreateChild("Sun");
    engine::Light& light = sun.AddComponent<engine::Light>();
    light.type = engine::LightType::Directional;
    if (data.isNight) {
        env.skyTop = {0.004f, 0.006f, 0.02f, 1.0f};
        env.skyHorizon = {0.03f, 0.04f, 0.075f, 1.0f};
        env.skyGround = {0.01f, 0.012f, 0.015f, 1.0f};
        env.ambient = {0.05f, 0.06f, 0.1f, 1.0f};
        env.fogColor = env.skyHorizon;
        // Moonlight: enough to make out the track's shape, too weak to throw shadows.
        sun.SetRotation(engine::RotationFromEulerDegrees({35.0f, -60.0f, 0.0f}));
        light.color = {0.55f, 0.62f, 0.85f, 1.0f};
        light.intensity = 0.12f;
        light.shadows = false;
        return;
    }
    if (data.rain) {
        // Low rain clouds at dusk: a grey, close horizon and a dim sun that throws no shadows.
        env.skyTop = {0.11f, 0.12f, 0.14f, 1.0f};
        env.skyHorizon = {0.2f, 0.21f, 0.23f, 1.0f};
        env.skyGround = {0.08f, 0.085f, 0.09f, 1.0f};
        env.ambient = {0.2f, 0.22f, 0.26f, 1.0f};
        env.ambientIntensity = 0.8f;
        env.fogColor = env.skyHorizon;
        env.fogDensity *= 1.6f;
        sun.SetRotation(engine::RotationFromEulerDegrees({40.0f, 20.0f, 0.0f}));
        light.color = {0.7f, 0.74f, 0.82f, 1.0f};
        light.intensity = 0.35f;
        light.shadows = false;
        return;
    }
    env.skyTop = {0.13f, 0.3f, 0.7f, 1.0f};
    env.skyHorizon = {0.6f, 0.74f, 0.9f, 1.0f};
    env.skyGround = {0.3f, 0.31f, 0.27f, 1.0f};
    env.ambient = {0.42f, 0.47f, 0.58f, 1.0f};
    env.ambientIntensity = 0.9f;
    env.fogColor = env.skyHorizon;
    // Late morning, from behind the start straight's left shoulder.
    sun.SetRotation(engine::RotationFromEulerDegrees({48.0f, 35.0f, 0.0f}));
    light.color = {1.0f, 0.95f, 0.86f, 1.0f};
    light.intensity = 1.1f;
    light.shadows = true;
    engine::LensFlare& flare = sun.AddComponent<engine::LensFlare>();
    flare.directional = true;
    flare.brightness = 0.6f;
    flare.color = {1.0f, 0.95f, 0.85f, 1.0f};
}

void FitPlayerCamera(engine::Scene& scene, const TrackVisualSettings& settings) {
    SceneObject* object = scene.FindRoot("Player Camera");
    if (!object)
        for (SceneObject* candidate : scene.Objects())
            if (candidate->FindComponent<vehicle::PlayerCamera>()) {
                object = candidate;
                break;
            }
    if (!object) {
        engine::Log::Warning("content", "The track has no player camera to draw from");
        return;
    }
    engine::Camera* camera = object->FindComponent<engine::Camera>();
    if (!camera) camera = &object->AddComponent<engine::Camera>();
    camera->farClip = settings.drawDistance;
    camera->nearClip = 0.3f;
    // The player's picture options: shadows, flares, post-processing and the draw distance.
    if (!object->FindComponent<game::ImageEffectsOptions>()) object->AddComponent<game::ImageEffectsOptions>();
}

}  // namespace

TrackVisualsSummary AddTrackVisuals(engine::Scene& scene, const TrackGeometry& geometry, const TrackData& data,
                                    const TrackVisualSettings& settings) {
    const auto began = std::chrono::steady_clock::now();
    TrackVisualsSummary summary;
    SceneObject& root = scene.CreateObject("Track Visuals");
    BuildSky(root, data, settings);
    BuildGroundAndRoad(root, geometry, data, settings);
    BuildWalls(root, geometry);
    BuildCovers(root, geometry, data);
    summary.props = DressProps(scene);

    SceneObject& sceneryRoot = root.CreateChild("Scenery");
    Scenery scenery;
    BuildBuildings(sceneryRoot, geometry, data, scenery);
    BuildStreetLights(sceneryRoot, geometry, data, scenery);
    BuildGantry(sceneryRoot, geometry, data, scenery);
    summary.buildings = scenery.buildings;
    summary.streetLights = scenery.streetLights;
    if (settings.batchScenery) summary.batches = engine::StaticBatching::Combine(sceneryRoot, scenery.statics);

    SceneObject& effects = root.CreateChild("Tyre Effects");
    effects.AddComponent<engine::SmokeParticles>();
    effects.AddComponent<engine::SkidMarks>();
    root.AddComponent<PlayerCarDresser>();
    FitPlayerCamera(scene, settings);

    summary.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    engine::Log::Info("content", fmt::format("Track visuals: {} buildings, {} street lights, {} props, {} batches in {:.1f} ms",
                                             summary.buildings, summary.streetLights, summary.props, summary.batches,
                                             summary.milliseconds));
    return summary;
}

}  // namespace content
