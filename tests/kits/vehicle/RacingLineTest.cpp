#include "kits/vehicle/RacingLine.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tests/kits/vehicle/TestTrack.h"

namespace {

using engine::Vec3;
using vehicle::RacingLine;

/// A circle of `radius` around the origin, run clockwise seen from above (right-hand turns), `n` points.
std::vector<Vec3> Circle(float radius, int n) {
    std::vector<Vec3> points;
    for (int i = 0; i < n; ++i) {
        const float a = 6.28318531f * static_cast<float>(i) / static_cast<float>(n);
        points.push_back({radius * std::sin(a), 0.0f, radius * std::cos(a)});
    }
    return points;
}

TEST(RacingLine, MeasuresLengthAndWrapsOnlyWhenClosed) {
    const std::vector<RacingLine::Point> square = {{{0, 0, 0}, 50}, {{0, 0, 10}, 50}, {{10, 0, 10}, 50}, {{10, 0, 0}, 50}};
    const RacingLine closed(square, true), open(square, false);
    EXPECT_FLOAT_EQ(closed.Length(), 40.0f);
    EXPECT_FLOAT_EQ(open.Length(), 30.0f);
    EXPECT_FLOAT_EQ(closed.Wrap(45.0f), 5.0f);
    EXPECT_FLOAT_EQ(closed.Wrap(-5.0f), 35.0f);
    EXPECT_FLOAT_EQ(open.Wrap(45.0f), 30.0f);
    EXPECT_FLOAT_EQ(open.Wrap(-5.0f), 0.0f);
    const Vec3 p = closed.PositionAt(35.0f);
    EXPECT_NEAR(p.x, 5.0f, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
}

TEST(RacingLine, DropsRepeatedPointsAndRefusesTooFew) {
    const RacingLine one({{{1, 0, 1}, 10}, {{1, 0, 1.001f}, 10}}, false);
    EXPECT_FALSE(one.Usable());
    EXPECT_EQ(one.Project({5, 0, 5}), 0.0f);
    const RacingLine two({{{0, 0, 0}, 10}, {{0, 0, 0}, 10}, {{0, 0, 5}, 10}}, false);
    EXPECT_TRUE(two.Usable());
    EXPECT_EQ(two.Points().size(), 2u);
}

TEST(RacingLine, CurvatureIsPositiveInRightHandBendsAndMatchesTheRadius) {
    const RacingLine clockwise = RacingLine::FromPath(Circle(30.0f, 120), true);
    EXPECT_NEAR(clockwise.CurvatureAt(20.0f), 1.0f / 30.0f, 0.002f);
    std::vector<Vec3> reversed = Circle(30.0f, 120);
    std::reverse(reversed.begin(), reversed.end());
    const RacingLine anticlockwise = RacingLine::FromPath(reversed, true);
    EXPECT_NEAR(anticlockwise.CurvatureAt(20.0f), -1.0f / 30.0f, 0.002f);
    const RacingLine straight = RacingLine::FromPath({{0, 0, 0}, {0, 0, 50}, {0, 0, 100}}, false);
    EXPECT_NEAR(straight.CurvatureAt(50.0f), 0.0f, 1e-5f);
}

TEST(RacingLine, SpeedsFallForBendsAndBrakingStartsBeforeThem) {
    const vehicle_testing::TestTrack track = vehicle_testing::HairpinLoop();
    const RacingLine& line = *track.line;
    const float straight = line.SpeedAt(40.0f);  // early on the long straight
    const float corner = line.SpeedAt(137.0f);   // middle of the first 30 m corner
    const float hairpin = line.SpeedAt(320.0f);  // middle of the 12 m hairpin
    EXPECT_NEAR(corner, std::sqrt(7.5f * 30.0f) * 3.6f, 3.0f);
    EXPECT_NEAR(hairpin, std::sqrt(7.5f * 12.0f) * 3.6f, 3.0f);
    EXPECT_GT(straight, corner + 30.0f);
    // Everywhere the speed is down to what braking at 6 m/s² allows before the next point.
    const auto& points = line.Points();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& next = points[(i + 1) % points.size()];
        const float v = points[i].targetSpeed / 3.6f, w = next.targetSpeed / 3.6f;
        const float gap = glm::distance(points[i].position, next.position);
        ASSERT_LE(v * v, w * w + 2.0f * 6.0f * gap + 1e-2f) << "point " << i;
    }
    // The braking limit reaches back over the start of a closed line.
    const RacingLine circleStart = RacingLine::FromPath(Circle(20.0f, 80), true, 7.5f, 6.0f, 150.0f);
    EXPECT_NEAR(circleStart.SpeedAt(0.0f), circleStart.SpeedAt(60.0f), 1.0f);
}

TEST(RacingLine, ProjectionWithAHintKeepsToTheStretchTheCarIsOn) {
    const vehicle_testing::TestTrack track = vehicle_testing::HairpinLoop();
    const RacingLine& line = *track.line;
    // Between the two legs of the hairpin pocket a point is about as near to both; the hint decides.
    const float entry = 290.0f, exit = 352.0f;
    const Vec3 middle = (line.PositionAt(entry) + line.PositionAt(exit)) * 0.5f;
    EXPECT_NEAR(line.Project(middle, entry, 30.0f), entry, 12.0f);
    EXPECT_NEAR(line.Project(middle, exit, 30.0f), exit, 12.0f);
    // Without a hint the nearest point anywhere wins.
    const Vec3 onLine = line.PositionAt(200.0f) + Vec3(0.0f, 3.0f, 0.0f);
    EXPECT_NEAR(line.Project(onLine), 200.0f, 0.5f);
    // Near the start of a closed line the hint window wraps round.
    EXPECT_NEAR(line.Project(line.PositionAt(2.0f), line.Length() - 3.0f, 20.0f), 2.0f, 0.5f);
}

TEST(RacingLine, OffsetIsPositiveToTheRightOfTheDirectionOfTravel) {
    const RacingLine line({{{0, 0, 0}, 50}, {{0, 0, 100}, 50}}, false);
    EXPECT_NEAR(line.Offset({2, 0, 40}, 40.0f), 2.0f, 1e-4f);
    EXPECT_NEAR(line.Offset({-3, 0, 40}, 40.0f), -3.0f, 1e-4f);
}

}  // namespace
