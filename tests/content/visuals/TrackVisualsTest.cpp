/*
 * Compares the drawn Harbour Loop with the geometry the physics uses, and checks the light,
 * camera, car and scenery that come with it. One fixture loads the whole scene through its recipe,
 * steps a frame and then finds the visuals by object name under a single root. The other loads
 * only the track data and adds the visuals directly, which lets a test change the weather or the
 * batching and destroy the root between runs. The helpers work on world positions, and the
 * coverage and distance helpers look straight down, using x and z alone.
 */
#include "content/visuals/TrackVisuals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "content/track/TrackInfo.h"
#include "content/track/TrackSceneRecipe.h"
#include "content/visuals/CarEffects.h"
#include "content/visuals/PlayerCarDresser.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneLoading.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/LensFlare.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "game/effects/ChildFlare.h"
#include "game/effects/LensFlareBrightness.h"
#include "game/race/GameplayManager.h"
#include "game/race/Obstacle.h"
#include "kits/vehicle/PlayerCamera.h"
#include "kits/vehicle/PlayerDriver.h"
#include "kits/vehicle/VehicleController.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::MeshRenderer;
using engine::SceneObject;
using engine::Vec3;

// Starts inside out, with min at the largest float and max at the lowest, so the first point added
// sets both ends.
struct Box {
    Vec3 min{std::numeric_limits<float>::max()};
    Vec3 max{std::numeric_limits<float>::lowest()};
    void Add(Vec3 p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    // Two opposite corners are enough for an axis-aligned box. The other box must already hold a
    // point: adding an empty one would stretch this box to the float limits.
    void Add(const Box& other) {
        Add(other.min);
        Add(other.max);
    }
};

/// The renderer's mesh bounds carried into the world.
Box WorldBounds(const MeshRenderer& renderer) {
    Box box;
    const engine::MeshBounds& bounds = renderer.mesh->Bounds();
    // The three bits of corner pick max or min for x, y and z, so corner 5 (binary 101) is max x,
    // min y, max z. All eight are carried over because a rotation can make any of them the
    // outermost. For a turned object the box encloses the mesh but may be larger than it.
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 local{corner & 1 ? bounds.max.x : bounds.min.x, corner & 2 ? bounds.max.y : bounds.min.y,
                         corner & 4 ? bounds.max.z : bounds.min.z};
        box.Add(renderer.Object().TransformPoint(local));
    }
    return box;
}

/// Whether a vertical line through `p` meets one of the mesh's triangles, and at what height.
bool Covers(const MeshRenderer& renderer, Vec3 p, float* height = nullptr) {
    const auto& vertices = renderer.mesh->Vertices();
    const auto& indices = renderer.mesh->Indices();
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const Vec3 a = renderer.Object().TransformPoint(vertices[indices[t]].position);
        const Vec3 b = renderer.Object().TransformPoint(vertices[indices[t + 1]].position);
        const Vec3 c = renderer.Object().TransformPoint(vertices[indices[t + 2]].position);
        // Twice the signed area of u, v and p seen from above; the sign tells on which side of the
        // edge from u to v the point lies.
        const auto edge = [&](Vec3 u, Vec3 v) { return (v.x - u.x) * (p.z - u.z) - (v.z - u.z) * (p.x - u.x); };
        const float e0 = edge(a, b), e1 = edge(b, c), e2 = edge(c, a);
        // The point is inside when it lies on the same side of all three edges. Either sign will
        // do, so the winding doesn't matter, and zero counts as inside, so a point on the seam
        // between two triangles is covered.
        if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) {
            // The mean height of the corners, which equals the height at p for a level triangle
            // but only approximates it on a slope. The first match in index order is reported, not
            // the highest.
            if (height) *height = (a.y + b.y + c.y) / 3.0f;
            return true;
        }
    }
    return false;
}

// Measures in plan to the nearest sample, not to the line between two samples, so the result can
// be a little more than the true distance but not less. Without samples it stays at the largest
// float.
float DistanceToCentreLine(const content::TrackGeometry& geometry, Vec3 p) {
    float best = std::numeric_limits<float>::max();
    for (const content::TrackSample& s : geometry.Samples()) best = std::min(best, std::hypot(p.x - s.position.x, p.z - s.position.z));
    return best;
}

/// The Harbour Loop as the game loads it: the recipe builds it, visuals included.
class TrackVisualsTest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        // The registry is static and may still hold scenes from elsewhere. It and the resource
        // root must be set before LoadScene, which looks the scene up by its number and runs the
        // recipe that reads the track.
        engine::SceneRegistry::Clear();
        engine::SceneRegistry::Register(2, "Harbour Loop",
                                        [] { return std::make_unique<content::TrackSceneRecipe>("tracks/HarbourLoop"); });
        ASSERT_TRUE(runtime.LoadScene(2));
        StepFrames(1);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use track
        // and root without checking them again.
        track = content::TrackInfo::Find();
        ASSERT_NE(track, nullptr);
        root = runtime.ActiveScene().FindRoot("Track Visuals");
        ASSERT_NE(root, nullptr);
    }
    // Drops the registered recipe, which would otherwise stay in the static registry for whichever
    // test runs next.
    void TearDown() override { engine::SceneRegistry::Clear(); }

    // Finds a direct child of the visuals root and fails the test if it has no mesh or an empty
    // one. The call is therefore a check in itself, even where the result is ignored, as for the
    // markings.
    const MeshRenderer& Drawn(const char* child) const {
        const SceneObject* object = root->FindChild(child);
        EXPECT_NE(object, nullptr) << child;
        const MeshRenderer* renderer = object ? object->FindComponent<MeshRenderer>() : nullptr;
        EXPECT_TRUE(renderer && renderer->mesh && !renderer->mesh->Empty()) << child << " draws nothing";
        return *renderer;
    }
    const content::TrackData& Data() const { return *track->data; }
    const content::TrackGeometry& Geometry() const { return *track->geometry; }

    testing_support::LogCapture log;
    testing_support::MemoryPrefs prefs;
    engine::PhysicsWorld physics{runtime};
    // Both pointers are set by SetUp and refer to objects of the loaded scene; the fixture doesn't
    // own them.
    content::TrackInfo* track = nullptr;
    SceneObject* root = nullptr;
};

TEST_F(TrackVisualsTest, RoadKerbsAndVergesCoverTheDrivenSurfaceAndTheGrassLiesBelow) {
    const MeshRenderer& road = Drawn("Road");
    const MeshRenderer& kerbs = Drawn("Kerbs");
    const MeshRenderer& verges = Drawn("Verges");
    const MeshRenderer& ground = Drawn("Ground");
    Drawn("Markings");
    const float half = Data().roadWidth * 0.5f;
    const auto& samples = Geometry().Samples();
    for (std::size_t i = 0; i < samples.size(); i += 37) {
        const content::TrackSample& s = samples[i];
        for (const float side : {-1.0f, 1.0f}) {
            // Starts off the road's level: Covers leaves the height untouched on a miss, so a hole
            // in the road fails the height check as well.
            float height = 1.0f;
            // The probes keep half a metre away from the edges: just inside the road, on the kerb
            // beyond it, and just short of the wall on the verge. Slight differences at the seams
            // therefore don't matter.
            EXPECT_TRUE(Covers(road, s.position + s.right * (side * (half - 0.5f)), &height)) << "road at sample " << i;
            EXPECT_NEAR(height, 0.0f, 0.01f) << "the road is drawn where the physics has it";
            EXPECT_TRUE(Covers(kerbs, s.position + s.right * (side * (half + 0.5f)))) << "kerb at sample " << i;
            EXPECT_TRUE(Covers(verges, s.position + s.right * (side * (half + Data().wallDistance - 0.5f)), &height))
                << "verge at sample " << i;
            EXPECT_NEAR(height, 0.0f, 0.01f);
        }
        EXPECT_FALSE(Covers(kerbs, s.position)) << "no kerb in the middle of the road";
    }
    for (const MeshRenderer* flat : {&road, &kerbs, &verges, &ground}) EXPECT_FALSE(flat->castShadows);
    // The grass reaches past the draw distance from every part of the track, under the road.
    const Box grass = WorldBounds(ground);
    // The road lies at height 0, so grass at or above that would show through it or flicker
    // against it.
    EXPECT_LT(grass.max.y, 0.0f);
    for (const content::TrackSample& s : samples) {
        // The 300 is the far clip of the player camera, checked further down. If the draw distance
        // grows, this margin has to grow with it.
        ASSERT_LT(grass.min.x, s.position.x - 300.0f);
        ASSERT_GT(grass.max.x, s.position.x + 300.0f);
        ASSERT_LT(grass.min.z, s.position.z - 300.0f);
        ASSERT_GT(grass.max.z, s.position.z + 300.0f);
    }
    // Red and white stripes, and the chequered line across the road at the start.
    bool red = false, white = false;
    for (const engine::MeshVertex& v : kerbs.mesh->Vertices()) {
        // One vertex of each colour is enough. The two tests can't both match the same vertex,
        // since red needs a green value under 30 and white one over 180.
        red = red || (v.color[0] > 120 && v.color[1] < 30);
        white = white || (v.color[0] > 180 && v.color[1] > 180);
    }
    EXPECT_TRUE(red && white);
    const MeshRenderer& start = Drawn("Start Line");
    const content::TrackSample line = Geometry().AtLap(0.0f);
    // The line must reach to within 0.3 of both road edges, yet be gone 0.02 of a lap further on,
    // which rules out a stripe along the road.
    EXPECT_TRUE(Covers(start, line.position + line.right * (half - 0.3f)));
    EXPECT_TRUE(Covers(start, line.position - line.right * (half - 0.3f)));
    EXPECT_FALSE(Covers(start, Geometry().AtLap(0.02f).position));
}

TEST_F(TrackVisualsTest, WallsAreDrawnWhereThePhysicsWallsStand) {
    const SceneObject* walls = root->FindChild("Walls");
    ASSERT_NE(walls, nullptr);
    ASSERT_GT(walls->ChildCount(), 4u) << "the walls come in sections the renderer can cull";
    // The sections are merged into one box, because the physics walls are a single mesh and only
    // the overall extents can be compared.
    Box drawn;
    for (std::size_t i = 0; i < walls->ChildCount(); ++i) drawn.Add(WorldBounds(*walls->Child(i).FindComponent<MeshRenderer>()));
    Box physical;
    for (const Vec3& v : Geometry().WallMesh().vertices) physical.Add(v);
    // Only x and z are compared with the physics mesh. Height is checked against the ground and
    // the wall height in the track data instead.
    for (int axis : {0, 2}) {
        EXPECT_NEAR(drawn.min[axis], physical.min[axis], 0.1f) << "axis " << axis;
        EXPECT_NEAR(drawn.max[axis], physical.max[axis], 0.1f) << "axis " << axis;
    }
    EXPECT_NEAR(drawn.min.y, 0.0f, 0.01f);
    EXPECT_NEAR(drawn.max.y, Data().wallHeight, 0.1f);
}

TEST_F(TrackVisualsTest, EveryPropGetsAMeshStandingOnTheGround) {
    int props = 0;
    for (SceneObject* object : runtime.ActiveScene().Objects()) {
        const game::Obstacle* obstacle = object->FindComponent<game::Obstacle>();
        if (!obstacle) continue;
        ++props;
        const auto renderers = object->FindComponents<MeshRenderer>();
        // Exactly one renderer: none would leave an invisible obstacle, and a second would draw it
        // twice.
        ASSERT_EQ(renderers.size(), 1u) << obstacle->name;
        ASSERT_TRUE(renderers[0]->mesh);
        const Box box = WorldBounds(*renderers[0]);
        // Measured in world space, so the placement of the object counts as well as the shape of
        // its mesh.
        EXPECT_NEAR(box.min.y, 0.0f, 0.03f) << obstacle->name << " floats or sinks";
        EXPECT_GT(box.max.y, 0.5f) << obstacle->name;
    }
    int expected = 0;
    // The data gives a count per row, so the objects are compared with the sum of the counts.
    // Without this a scene with no obstacles at all would pass the loop above.
    for (const content::PropData& row : Data().props) expected += row.count;
    EXPECT_EQ(props, expected);
}

TEST_F(TrackVisualsTest, BuildingsAndStreetLightsStayOutsideTheWallsOfEveryStretch) {
    const float walls = Data().roadWidth * 0.5f + Data().wallDistance + 0.6f;  // outer face of a wall piece
    const SceneObject* scenery = root->FindChild("Scenery");
    ASSERT_NE(scenery, nullptr);
    int buildings = 0, poles = 0;
    for (std::size_t i = 0; i < scenery->ChildCount(); ++i) {
        const SceneObject& object = scenery->Child(i);
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // prefix test that accepts numbered names.
        if (object.Name().rfind("Building", 0) == 0) {
            ++buildings;
            const Box box = WorldBounds(*object.FindComponent<MeshRenderer>());
            // These are the four corners of the footprint. Two of them carry the box's own
            // heights, which the distance ignores.
            for (const Vec3 corner : {box.min, box.max, Vec3(box.min.x, 0, box.max.z), Vec3(box.max.x, 0, box.min.z)})
                EXPECT_GT(DistanceToCentreLine(Geometry(), corner), walls) << object.Name();
            EXPECT_GT(box.max.y, 5.0f);
        } else if (object.Name().rfind("Street Light", 0) == 0) {
            ++poles;
            EXPECT_GT(DistanceToCentreLine(Geometry(), object.Position()), walls) << object.Name();
            // Poles also have an upper limit: they must stand in the strip of 2 metres behind the
            // walls, where their lamps can still reach the road.
            EXPECT_LT(DistanceToCentreLine(Geometry(), object.Position()), walls + 2.0f) << "beside the track";
        }
    }
    // The lower limits keep the test from passing on empty or misnamed scenery, where the checks
    // in the loop would never run.
    EXPECT_GE(buildings, 15);
    EXPECT_GE(poles, 20);
    EXPECT_NE(scenery->FindChild("Start Gantry"), nullptr);
}

TEST_F(TrackVisualsTest, DaylightSkyFogAndThePlayerCameraDrawDistance) {
    const SceneObject* sun = root->FindChild("Sun");
    ASSERT_NE(sun, nullptr);
    const engine::Light* light = sun->FindComponent<engine::Light>();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->type, engine::LightType::Directional);
    EXPECT_TRUE(light->shadows);
    EXPECT_GT(light->intensity, 0.8f);
    // Forward is the direction the light travels; a y below -0.5 puts the sun more than 30 degrees
    // above the horizon.
    EXPECT_LT(sun->Forward().y, -0.5f) << "the sun shines down on the track";

    const engine::Environment env = engine::RenderSettings::Current();
    EXPECT_GT(env.skyTop.b, env.skyTop.r);
    EXPECT_LT(env.skyTop.r + env.skyTop.g + env.skyTop.b, env.skyHorizon.r + env.skyHorizon.g + env.skyHorizon.b)
        << "deeper blue overhead than at the horizon";
    EXPECT_EQ(env.fogColor, env.skyHorizon) << "distant scenery fades into the horizon";
    // Exponential squared fog: the share of fog is 1 - exp(-(density * distance)^2). The two
    // limits below hold for densities between about 0.0032 and 0.0054, so a change of fog has to
    // stay in that range or move the limits too.
    const auto fogAt = [&](float metres) { return 1.0f - std::exp(-std::pow(env.fogDensity * metres, 2.0f)); };
    EXPECT_LT(fogAt(60.0f), 0.1f) << "light fog near the car";
    EXPECT_GT(fogAt(300.0f), 0.6f) << "the far clip is hidden";

    // The race has parented the camera to the intro rig by now.
    const vehicle::PlayerCamera* playerCamera = vehicle::PlayerCamera::Active();
    ASSERT_NE(playerCamera, nullptr);
    const engine::Camera* camera = playerCamera->Object().FindComponent<engine::Camera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->farClip, 300.0f);
    // The followed camera must also be the main one, otherwise the far clip checked above would
    // not be the one the scene is drawn with.
    EXPECT_EQ(engine::Camera::Main(), camera);
    EXPECT_NE(runtime.ActiveScene().FindActiveComponent<content::PlayerCarDresser>(), nullptr);
}

TEST_F(TrackVisualsTest, ThePlayersCarIsDressedWhenTheRaceSpawnsIt) {
    game::GameplayManager* race = game::GameplayManager::Instance();
    ASSERT_NE(race, nullptr);
    StepFrames(2);
    // Has to come before the handle is dereferenced below, as the race may not have a car yet.
    ASSERT_TRUE(race->currentPlayerCar.Alive());
    SceneObject& car = race->currentPlayerCar->Object();
    const SceneObject* body = car.FindChild("Body");
    ASSERT_NE(body, nullptr);
    EXPECT_NE(body->FindComponent<MeshRenderer>(), nullptr);
    EXPECT_NE(car.FindComponent<content::CarEffects>(), nullptr);
    EXPECT_NE(car.FindComponent<vehicle::PlayerDriver>(), nullptr);
    // Three frames have run by now, one in SetUp and two here, and the value must still be 1: the
    // car is not dressed again on each frame.
    EXPECT_EQ(runtime.ActiveScene().FindActiveComponent<content::PlayerCarDresser>()->Dressed(), 1);
}

/// The visuals alone on a fresh scene, for the day and night versions of one track.
class TrackLightingTest : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        // Loads the data without running a scene recipe, so there is no race, car or player camera
        // in these tests.
        loaded = engine::Resources::Load<content::TrackData>("tracks/HarbourLoop");
        ASSERT_NE(loaded, nullptr);
    }
    testing_support::LogCapture log;
    // The loaded data is const; a test that needs other weather changes a copy.
    std::shared_ptr<const content::TrackData> loaded;
};

TEST_F(TrackLightingTest, StreetLampsLightTheRoadAtNightAndInTheRainAndTheSunCastsShadowsOnlyOnAClearDay) {
    enum class Weather { ClearDay, Night, Rain };
    for (const Weather weather : {Weather::ClearDay, Weather::Night, Weather::Rain}) {
        SCOPED_TRACE(static_cast<int>(weather));
        // A fresh copy on each pass, so the night flag of one case doesn't carry over into the
        // rain case.
        content::TrackData data = *loaded;
        data.isNight = weather == Weather::Night;
        data.rain = weather == Weather::Rain;
        const bool lit = weather != Weather::ClearDay;
        const content::TrackGeometry geometry(data);
        const content::TrackVisualsSummary made = content::AddTrackVisuals(runtime.ActiveScene(), geometry, data);
        StepFrames(1);
        SceneObject& root = *runtime.ActiveScene().FindRoot("Track Visuals");
        int lamps = 0, glares = 0, glints = 0;
        for (engine::Light* light : root.FindComponentsInChildren<engine::Light>()) {
            if (light->type == engine::LightType::Directional) {
                // Shadows and strong sunlight go together: both are expected on the clear day and
                // neither at night or in the rain. The sun then leaves the loop, so it isn't
                // counted as a lamp.
                EXPECT_EQ(light->shadows, !lit);
                EXPECT_EQ(light->intensity > 0.5f, !lit);
                continue;
            }
            ++lamps;
            EXPECT_GT(light->intensity, 0.0f);
            EXPECT_GT(light->range, 10.0f);
            // A y below -0.95 allows a tilt of about 18 degrees from straight down.
            EXPECT_LT(light->Object().Forward().y, -0.95f) << "lamps shine down on the road";
            // The glare sits on the light's own object and follows it; a glint below follows the glare.
            const engine::LensFlare* glare = light->Object().FindComponent<engine::LensFlare>();
            ASSERT_NE(glare, nullptr);
            EXPECT_GT(glare->brightness, 0.0f);
            EXPECT_NE(light->Object().FindComponent<game::LensFlareBrightness>(), nullptr);
            ++glares;
        }
        for (game::ChildFlare* glint : root.FindComponentsInChildren<game::ChildFlare>()) {
            const engine::LensFlare* own = glint->Object().FindComponent<engine::LensFlare>();
            ASSERT_NE(own, nullptr);
            // Compared with the flare on the parent object, after a frame has run, so a glint that
            // kept a brightness of its own would fail.
            EXPECT_FLOAT_EQ(own->brightness, glint->Object().Parent()->FindComponent<engine::LensFlare>()->brightness);
            ++glints;
        }
        // The summary counts street lights in every weather, but by day none of them may carry a
        // light. Glares and glints are then tied to the number of lamps, which gives one of each
        // per lamp and none on the clear day.
        EXPECT_EQ(lamps, lit ? made.streetLights : 0);
        EXPECT_EQ(glares, lamps);
        EXPECT_EQ(glints, lamps);
        EXPECT_GT(made.streetLights, 0);
        // This fixture has no player camera, so the message is expected on every pass. Clearing
        // the log at the end of the pass makes the next one produce its own.
        EXPECT_TRUE(engine::Log::Contains("The track has no player camera to draw from"));
        // Destroyed at once, so that FindRoot in the next pass finds the new visuals and not
        // these.
        runtime.DestroyNow(root);
        engine::Log::ClearMemory();
    }
}

TEST_F(TrackLightingTest, SceneryIsTheSameEveryLoadAndLeavesTheGamesRandomNumbersAlone) {
    const content::TrackGeometry geometry(*loaded);
    std::vector<std::vector<Vec3>> layouts;
    std::vector<float> draws;
    for (int load = 0; load < 2; ++load) {
        engine::Random::Seed(7);
        content::AddTrackVisuals(runtime.ActiveScene(), geometry, *loaded, {.batchScenery = false});
        // The first number drawn after building. Had the scenery taken any from this generator,
        // the sequence would have moved on and this would be a later one.
        draws.push_back(engine::Random::Value());
        SceneObject& root = *runtime.ActiveScene().FindRoot("Track Visuals");
        std::vector<Vec3> layout;
        const SceneObject& scenery = *root.FindChild("Scenery");
        for (std::size_t i = 0; i < scenery.ChildCount(); ++i) layout.push_back(scenery.Child(i).Position());
        layouts.push_back(layout);
        runtime.DestroyNow(root);
    }
    // The same seed with nothing built in between gives the value both loads should have drawn.
    engine::Random::Seed(7);
    EXPECT_EQ(draws[0], engine::Random::Value()) << "building the scenery drew from the race's random numbers";
    EXPECT_EQ(draws[1], draws[0]);
    // Positions are compared exactly and in child order, so a mere reordering of the scenery fails
    // too.
    EXPECT_EQ(layouts[0], layouts[1]);
}

TEST_F(TrackLightingTest, BatchedSceneryIsDrawnOnlyByItsBatchesOnceTheSceneRuns) {
    const content::TrackGeometry geometry(*loaded);
    const content::TrackVisualsSummary made =
        content::AddTrackVisuals(runtime.ActiveScene(), geometry, *loaded, {.batchScenery = true});
    EXPECT_GT(made.batches, 0);
    SceneObject* scenery = runtime.ActiveScene().FindRoot("Track Visuals")->FindChild("Scenery");
    ASSERT_NE(scenery, nullptr);
    // The separate renderers are examined only after a frame, once the scene has started running.
    StepFrames(1);
    int batches = 0, drawing = 0;
    for (SceneObject* object : scenery->Hierarchy()) {
        const MeshRenderer* renderer = object->FindComponent<MeshRenderer>();
        if (object->Name().rfind("Static Batch", 0) == 0) {
            ++batches;
            // A batch has to be active itself; otherwise the scenery would vanish once its
            // separate renderers are off.
            EXPECT_TRUE(renderer && renderer->IsActiveAndEnabled());
        } else if (renderer && renderer->IsActiveAndEnabled()) {
            ++drawing;  // a building, pole, lamp or the gantry still drawn on its own
        }
    }
    EXPECT_GT(batches, 0);
    EXPECT_EQ(drawing, 0) << "merged scenery would be drawn twice";
}

}  // namespace
