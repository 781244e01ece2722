/*
 * Checks the shape built from a track description: the centre line, the road mesh, the walls and
 * the gap a run-off leaves in them, and then that unsound descriptions are refused. The fixture
 * loads the Harbour Loop once per test and builds its geometry, from which the first two tests
 * read samples, meshes and walls. The run-off and load-failure tests parse small tracks written in
 * place, so they depend on no resource file. Distances run along the centre line in metres, and a
 * sample's forward and right vectors say which side of the road a point is on.
 */
#include "engine/core/Runtime.h"
#include "content/track/TrackGeometry.h"

#include <gtest/gtest.h>

#include "engine/core/Resources.h"
#include <nlohmann/json.hpp>

#include "tests/support/LogCapture.h"

namespace {

using content::TrackData;
using content::TrackGeometry;

class TrackGeometryTest : public ::testing::Test {
protected:
    // Declared first and therefore destroyed last, after the geometry and the track below it.
    engine::Runtime runtime;  // owns the save and the resources the case uses
    void SetUp() override {
        // The root is set before Load, whose path is relative to it.
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        track = engine::Resources::Load<TrackData>("tracks/HarbourLoop");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use track
        // and geometry without a null check.
        ASSERT_NE(track, nullptr);
        geometry = std::make_unique<TrackGeometry>(*track);
    }
    std::shared_ptr<const TrackData> track;
    std::unique_ptr<TrackGeometry> geometry;
};

TEST_F(TrackGeometryTest, CentreLineIsAClosedLoopOfEvenSamples) {
    const auto& samples = geometry->Samples();
    ASSERT_GT(samples.size(), 100u);
    EXPECT_GT(geometry->Length(), 1000.0f);
    // A closed loop has as many gaps as samples, so the mean gap is length over count: 1000 m in
    // 500 samples gives 2 m, and each gap may then differ by 0.1 m.
    const float step = geometry->Length() / static_cast<float>(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The modulo pairs the last sample with the first; the distance is the straight chord
        // between neighbours.
        const float gap = glm::distance(samples[i].position, samples[(i + 1) % samples.size()].position);
        ASSERT_NEAR(gap, step, 0.05f * step) << "at sample " << i;  // includes the seam that closes the loop
        ASSERT_NEAR(glm::length(samples[i].forward), 1.0f, 1e-4f);
        ASSERT_NEAR(glm::dot(samples[i].forward, samples[i].right), 0.0f, 1e-4f);
    }
    // The start straight runs along +Z and the first bend after it is a right-hand hairpin.
    EXPECT_GT(samples[10].forward.z, 0.99f);
    // Fixes the handedness the side tests rely on: facing +Z, right is +X.
    EXPECT_NEAR(samples[10].right.x, 1.0f, 0.01f);
    const content::TrackSample hairpin = geometry->AtDistance(250.0f);
    // Curvature is one over the radius, so more than 1/40 (0.025) means a bend tighter than 40 m.
    EXPECT_GT(hairpin.curvature, 1.0f / 40.0f);
}

TEST_F(TrackGeometryTest, RoadFacesUpAndWallsNeverCrossIt) {
    const engine::TriangleMesh road = geometry->RoadMesh();
    ASSERT_EQ(road.indices.size() % 3, 0u);
    for (std::size_t t = 0; t < road.indices.size(); t += 3) {
        const auto a = road.vertices[road.indices[t]];
        const auto b = road.vertices[road.indices[t + 1]];
        const auto c = road.vertices[road.indices[t + 2]];
        // The normal's y is positive only when the winding faces up. With a at the origin, b one
        // metre along +Z and c one along +X, the cross product is (0, 1, 0); swapping b and c
        // gives -1, and a triangle without area gives 0, which fails too.
        ASSERT_GT(glm::cross(b - a, c - a).y, 0.0f) << "triangle " << t / 3;
    }
    // The least distance from the centre line to a wall's centre: a 12 m road with walls 2 m off
    // gives 8 m, of which the check below forgives half a metre.
    const float clearance = track->roadWidth * 0.5f + track->wallDistance;
    const auto walls = geometry->Walls();
    ASSERT_GT(walls.size(), 100u);
    for (const content::WallSegment& wall : walls) {
        float nearest = 1e9f;
        // Measures against the whole loop, not just the stretch the wall belongs to, so a wall of
        // one stretch that lands on another is caught as well. Height is left out.
        for (const content::TrackSample& sample : geometry->Samples())
            nearest = std::min(nearest, glm::distance(glm::vec2(wall.center.x, wall.center.z), glm::vec2(sample.position.x, sample.position.z)));
        ASSERT_GT(nearest, clearance - 0.5f) << "a wall stands too close to the road at " << wall.center.x << ", " << wall.center.z;
    }
    // The walls' mesh is those boxes with their faces turned outwards: each face's normal points away from its box.
    const engine::TriangleMesh mesh = geometry->WallMesh();
    // A box has 6 faces of 2 triangles with 3 indices each, which makes 36.
    ASSERT_EQ(mesh.indices.size(), walls.size() * 36);
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const auto a = mesh.vertices[mesh.indices[t]];
        const auto b = mesh.vertices[mesh.indices[t + 1]];
        const auto c = mesh.vertices[mesh.indices[t + 2]];
        // The mesh has to keep the boxes in the order of Walls(), because t / 36 picks the box:
        // index 75 is triangle 25 and belongs to wall 2. The vector runs from the box's centre to
        // the triangle's centroid.
        const auto outward = (a + b + c) / 3.0f - walls[t / 36].center;
        ASSERT_GT(glm::dot(glm::cross(b - a, c - a), outward), 0.0f) << "triangle " << t / 3;
    }
}

// A run-off opens its side's wall for its length and no more; the other side stays closed.
TEST(TrackGeometryRunOff, OpensOnlyItsSideOfTheWallForItsLength) {
    const auto json = nlohmann::json::parse(R"({"type":"Track","controlPoints":[[0,0],[0,200],[100,200],[100,0]],
                                                 "startAt":0,"runOffs":[{"at":0.1,"side":-1,"length":30}]})");
    const auto withRunOff = TrackData::FromJson(json);
    // A copy that differs in nothing but the missing run-off, so a difference in wall counts can
    // come only from it.
    auto closed = std::make_shared<TrackData>(*withRunOff);
    closed->runOffs.clear();
    const TrackGeometry open(*withRunOff), wall(*closed);
    // The run-off's position is a fraction of the lap: on a 600 m loop, 0.1 puts the entrance at
    // 60 m.
    const float entrance = 0.1f * open.Length();

    // Wall pieces on one side (-1 left, 1 right) whose middle lies between two distances along the centre line.
    const auto piecesAlong = [](const TrackGeometry& geometry, float side, float from, float to) {
        int count = 0;
        for (const content::WallSegment& piece : geometry.Walls()) {
            const engine::Vec3 centre(piece.center.x, 0.0f, piece.center.z);
            // Finds the piece's place along the track by projecting its centre, flattened to
            // height 0, onto the centre line.
            const content::TrackSample at = geometry.AtDistance(geometry.NearestDistance(centre));
            // The dot product is negative to the left, so multiplying by side makes it positive on
            // the side asked for: 8 m to the left gives -8, times -1 is 8.
            const bool onSide = glm::dot(centre - at.position, at.right) * side > 0.0f;
            if (onSide && at.distance > from && at.distance < to) ++count;
        }
        return count;
    };
    // Looks at 3 m to 27 m of the 30 m opening, because a piece is placed by its middle and one at
    // either end may reach a little way in.
    EXPECT_EQ(piecesAlong(open, -1.0f, entrance + 3.0f, entrance + 27.0f), 0) << "the opening is clear";
    // Without this, the zero above could simply mean that no wall is ever built there.
    EXPECT_GE(piecesAlong(wall, -1.0f, entrance + 3.0f, entrance + 27.0f), 3) << "where the closed track has wall";
    // Starts 15 m past the end of the opening, clear of its edge, and expects the same number of
    // pieces as on the closed track.
    EXPECT_EQ(piecesAlong(open, -1.0f, entrance + 45.0f, entrance + 100.0f),
              piecesAlong(wall, -1.0f, entrance + 45.0f, entrance + 100.0f)) << "beyond it the wall stands";
    EXPECT_EQ(piecesAlong(open, 1.0f, 0.0f, open.Length()), piecesAlong(wall, 1.0f, 0.0f, wall.Length()))
        << "the other side is whole";
}

TEST(TrackDataTest, UnsoundTracksFailToLoad) {
    testing_support::LogCapture log;
    // Apart from the first row, each row is the same four-point loop with one thing wrong, so a
    // refusal points to that one rule. The two large counts differ in kind: the JSON library reads
    // 3.5e10 as a floating-point number and 99999999999 as an integer, and both exceed 32 bits.
    const struct {
        const char* json;
        const char* why;
    } cases[] = {
        {R"({"type":"Track","controlPoints":[[0,0],[1,0],[1,1]]})", "three points"},
        {R"({"type":"Track","controlPoints":[[0,0],[9,0],[9,9],[0,9]],"roadWidth":0})", "no width"},
        {R"({"type":"Track","controlPoints":[[0,0],[9,0],[9,9],[0,9]],"checkpoints":[1.5]})", "fraction"},
        {R"({"type":"Track","controlPoints":[[0,0],[9,0],[9,9],[0,9]],"props":[{"kind":"piano"}]})", "prop kind"},
        {R"({"type":"Track","controlPoints":[[0,0],[9,0],[9,9],[0,9]],"introCamera":[{"time":1,"position":[0,0,0],"lookAt":[0,0,1]},{"time":0.5,"position":[0,0,0],"lookAt":[0,0,1]}]})", "key order"},
        {R"({"type":"Track","controlPoints":[[0,0],[9,0],[9,9],[0,9]],"introCamera":[{"time":0,"position":[0,0,0],"lookAt":[0,0,1],"fieldOfView":0}]})", "no lens"},
        {R"({"type":"Track","controlPoints":[[0,0],[9,0],[9,9],[0,9]],"roadFriction":0})", "a road without friction"},
        {R"({"type":"Track","controlPoints":[[0,0],[9,0],[9,9],[0,9]],"covers":[{"kind":"awning","at":0.5}]})", "cover kind"},
        {R"({"type":"Track","controlPoints":[[0,0],[9,0],[9,9],[0,9]],"covers":[{"at":0.5,"length":0}]})", "cover length"},
        {R"({"type":"Track","controlPoints":[[0,0],[9,0],[9,9],[0,9]],"runOffs":[{"at":0.5,"side":0}]})", "run-off on no side"},
        {R"({"type":"Track","controlPoints":[[0,0],[9,0],[9,9],[0,9]],"runOffs":[{"at":0.5,"length":0}]})", "run-off length"},
        {R"({"type":"Track","controlPoints":[[0,0],[9,0],[9,9],[0,9]],"traffic":{"vehicles":3}})", "traffic without cars"},
        {R"({"type":"Track","controlPoints":[[0,0],[9,0],[9,9],[0,9]],"traffic":{"vehicles":3,"cars":["c"],"laneOffset":6}})", "lanes off the road"},
        {R"({"type":"Track","controlPoints":[[0,0],[9,0],[9,9],[0,9]],"props":[{"kind":"cone","count":3.5e10}]})", "a count that is no whole number and beyond its type"},
        {R"({"type":"Track","controlPoints":[[0,0],[9,0],[9,9],[0,9]],"props":[{"kind":"cone","count":99999999999}]})", "a count beyond its type"},
        {R"({"type":"Track","controlPoints":[[0,0],[9,0],[9,9],[0,9]],"sampleSpacing":1e-30})", "samples too fine to hold"},
    };
    // Parsing happens inside the check and its errors derive from std::exception too, so a new row
    // must be well-formed JSON to test the track's own rules. EXPECT lets the remaining rows run
    // after a failure.
    for (const auto& c : cases) EXPECT_THROW(TrackData::FromJson(nlohmann::json::parse(c.json)), std::exception) << c.why;
}

}  // namespace
