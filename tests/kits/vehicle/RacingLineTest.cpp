#include "kits/vehicle/RacingLine.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Units.h"
#include "tests/kits/vehicle/TestTrack.h"

namespace {

using engine::Vec3;
using vehicle::RacingLine;

/// A circle of `radius` around the origin, run clockwise seen from above (right-hand turns), `n` points.
std::vector<Vec3> Circle(float radius, int n) {
    std::vector<Vec3> points;
    for (int i = 0; i < n; ++i) {
        const float a = engine::kTwoPi * static_cast<float>(i) / static_cast<float>(n);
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
    EXPECT_NEAR(corner, engine::Kmh(std::sqrt(7.5f * 30.0f)), 3.0f);
    EXPECT_NEAR(hairpin, engine::Kmh(std::sqrt(7.5f * 12.0f)), 3.0f);
    EXPECT_GT(straight, corner + 30.0f);
    // Everywhere the speed is down to what braking at 6 m/s² allows before the next point.
    const auto& points = line.Points();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& next = points[(i + 1) % points.size()];
        const float v = engine::MetresPerSecond(points[i].targetSpeed), w = engine::MetresPerSecond(next.targetSpeed);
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

/// The segment holding `distance` found the slow way, walking the segments from the first point: its first
/// point's index and the distance along the line where it starts.
std::pair<std::size_t, float> SegmentByWalking(const RacingLine& line, float distance) {
    const auto& points = line.Points();
    const std::size_t segments = line.Closed() ? points.size() : points.size() - 1;
    const float d = line.Wrap(distance);
    float start = 0.0f;
    for (std::size_t i = 0;; ++i) {
        const RacingLine::Point& a = points[i];
        const RacingLine::Point& b = points[(i + 1) % points.size()];
        const float length =
            glm::distance(engine::Vec2(a.position.x, a.position.z), engine::Vec2(b.position.x, b.position.z));
        if (d < start + length || i + 1 == segments) return {i, start};
        start += length;
    }
}

float SpeedByWalking(const RacingLine& line, float distance) {
    const auto [i, start] = SegmentByWalking(line, distance);
    const RacingLine::Point& a = line.Points()[i];
    const RacingLine::Point& b = line.Points()[(i + 1) % line.Points().size()];
    const float length = glm::distance(engine::Vec2(a.position.x, a.position.z), engine::Vec2(b.position.x, b.position.z));
    const float t = std::clamp((line.Wrap(distance) - start) / length, 0.0f, 1.0f);
    return a.targetSpeed + (b.targetSpeed - a.targetSpeed) * t;
}

Vec3 DirectionByWalking(const RacingLine& line, float distance) {
    const std::size_t i = SegmentByWalking(line, distance).first;
    const Vec3 a = line.Points()[i].position, b = line.Points()[(i + 1) % line.Points().size()].position;
    const engine::Vec2 d(b.x - a.x, b.z - a.z);
    return Vec3(d.x / glm::length(d), 0.0f, d.y / glm::length(d));
}

/// Project found the slow way: every segment within `window` along the line of the hint's segment, that segment
/// first, then onwards, then backwards, the first of equally near points winning (all of them without a hint).
float ProjectByWalking(const RacingLine& line, Vec3 position, float hint, float window) {
    const auto& points = line.Points();
    const std::size_t count = line.Closed() ? points.size() : points.size() - 1;
    std::vector<float> starts{0.0f}, lengths;
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3 a = points[i].position, b = points[(i + 1) % points.size()].position;
        lengths.push_back(glm::distance(engine::Vec2(a.x, a.z), engine::Vec2(b.x, b.z)));
        starts.push_back(starts.back() + lengths.back());
    }
    const engine::Vec2 p(position.x, position.z);
    const float at = line.Wrap(hint);
    float best = 0.0f, bestSquared = 1e30f;
    const auto consider = [&](std::size_t i) {
        const Vec3 a3 = points[i].position, b3 = points[(i + 1) % points.size()].position;
        const engine::Vec2 a(a3.x, a3.z), ab = engine::Vec2(b3.x, b3.z) - a;
        const float t = lengths[i] > 0.0f ? std::clamp(glm::dot(p - a, ab) / (lengths[i] * lengths[i]), 0.0f, 1.0f) : 0.0f;
        const engine::Vec2 offset = p - (a + ab * t);
        if (glm::dot(offset, offset) < bestSquared) bestSquared = glm::dot(offset, offset), best = starts[i] + lengths[i] * t;
    };
    if (hint < 0.0f) {  // no hint: every segment
        for (std::size_t i = 0; i < count; ++i) consider(i);
        return line.Wrap(best);
    }
    const std::size_t centre = SegmentByWalking(line, at).first;
    consider(centre);
    for (const long long direction : {1LL, -1LL}) {
        for (long long step = 1; step < static_cast<long long>(count); ++step) {
            long long i = static_cast<long long>(centre) + direction * step;
            if (line.Closed()) i = (i + static_cast<long long>(count)) % static_cast<long long>(count);
            if (i < 0 || i >= static_cast<long long>(count)) break;
            const float s0 = starts[static_cast<std::size_t>(i)], s1 = i + 1 < static_cast<long long>(count) ? starts[static_cast<std::size_t>(i) + 1] : line.Length();
            float gap = std::min(std::fabs(s0 - at), std::fabs(s1 - at));
            if (line.Closed()) gap = std::min(gap, line.Length() - std::max(std::fabs(s0 - at), std::fabs(s1 - at)));
            if (gap > window) break;
            consider(static_cast<std::size_t>(i));
        }
    }
    return line.Wrap(best);
}

/// An open line that wiggles, with uneven point spacing, kilometres from the origin where positions round coarsely.
RacingLine FarAwayWiggle() {
    std::vector<Vec3> path;
    const float spacing[] = {0.7f, 2.9f, 1.3f, 0.2f, 4.1f};
    float x = 0.0f;
    for (int i = 0; x < 400.0f; ++i) {
        path.push_back({1500.0f + 25.0f * std::sin(x / 30.0f) + 8.0f * std::sin(x / 7.0f), 0.0f, -2500.0f + x});
        x += spacing[i % 5];
    }
    return RacingLine::FromPath(path, false);
}

TEST(RacingLine, TheTablesAnswerAsTheDirectComputationDoes) {
    const vehicle_testing::TestTrack track = vehicle_testing::HairpinLoop();
    const RacingLine wiggle = FarAwayWiggle();
    const float limits[] = {1.0f / 60.0f, -1.0f / 60.0f, 1.0f / 110.0f, -1.0f / 110.0f, 0.0f, 1.0f / 12.0f};
    for (const RacingLine* line : {track.line.get(), &wiggle}) {
        double bounds = 0.0, speeds = 0.0;
        // Readings run ahead of the car past the end of a closed line, and off both ends of an open one.
        for (float at = -20.0f; at < 2.0f * line->Length() + 20.0f; at += 0.0173f) {
            ASSERT_EQ(line->SpeedAt(at), SpeedByWalking(*line, at)) << "at " << at;
            ASSERT_LE(line->LeastSpeedNear(at), line->SpeedAt(at)) << "at " << at;
            bounds += line->LeastSpeedNear(at);
            speeds += line->SpeedAt(at);
            ASSERT_EQ(line->DirectionAt(at), DirectionByWalking(*line, at)) << "at " << at;
            const RacingLine::Place place = line->PlaceAt(at);
            ASSERT_EQ(place.position, line->PositionAt(at)) << "at " << at;
            ASSERT_EQ(place.direction, line->DirectionAt(at)) << "at " << at;
            const float curvature = line->CurvatureAt(at, RacingLine::kBendSpan);
            for (float limit : limits) {
                ASSERT_EQ(line->CompareBend(at, limit), curvature <=> limit) << "at " << at << " against " << limit;
                ASSERT_EQ(line->BendsBeyond(at, limit), curvature > limit || curvature < -limit) << "at " << at << " beyond " << limit;
                const RacingLine::SpeedReading reading = line->ReadSpeed(at, limit);
                ASSERT_EQ(reading.speed, line->SpeedAt(at)) << "at " << at;
                ASSERT_EQ(reading.bendsBeyond, line->BendsBeyond(at, limit)) << "at " << at << " beyond " << limit;
            }
        }
        EXPECT_GT(bounds, 0.99 * speeds) << "the least speed near a distance is close enough to pass over readings";
    }
}

// The braking envelope lets the speed plan stop reading early: from any distance on, no reading with its braking
// part may come out below it, or the plan would miss the slowest one.
TEST(RacingLine, TheBrakingEnvelopeStaysBelowEveryReadingAhead) {
    const vehicle_testing::TestTrack track = vehicle_testing::HairpinLoop();
    const RacingLine wiggle = FarAwayWiggle();
    struct Plan {
        float toSpeed, braking, stopBeforeEnd;
    };
    const Plan plans[] = {{1.0f / 3.6f, 4.5f, 1.0f}, {0.9f / 3.6f, 9.0f, 0.0f}, {0.5f / 3.6f, 1.0f, 12.0f}};
    for (const RacingLine* line : {track.line.get(), &wiggle}) {
        for (const Plan& plan : plans) {
            const float stopFrom = line->Closed() ? std::numeric_limits<float>::infinity() : line->Length() - plan.stopBeforeEnd;
            const RacingLine::Envelope envelope = line->BrakingEnvelope(plan.toSpeed, plan.braking, stopFrom);
            double bounds = 0.0, leasts = 0.0;
            for (float at = -5.0f; at < line->Length() + 5.0f; at += 1.3f) {
                float least = std::numeric_limits<float>::infinity();
                for (float d = 0.0f; d < 300.0f; d += 0.05f) {
                    const float speed = at + d >= stopFrom ? 0.0f : line->SpeedAt(at + d) * plan.toSpeed;
                    least = std::min(least, speed * speed + 2.0f * plan.braking * d);
                }
                ASSERT_LE(envelope.At(*line, at), least) << "at " << at;
                bounds += envelope.At(*line, at);
                leasts += least;
            }
            EXPECT_GT(bounds, 0.9 * leasts) << "close enough to end the plan's reading early";
        }
    }
}

// Project passes over stretches that cannot hold the nearest point; it must answer as the walk over all of them.
TEST(RacingLine, ProjectionWithAHintAnswersAsTheWalkOverTheWholeWindow) {
    const vehicle_testing::TestTrack track = vehicle_testing::HairpinLoop();
    const RacingLine wiggle = FarAwayWiggle();
    for (const RacingLine* line : {track.line.get(), &wiggle}) {
        for (float at = -10.0f; at < line->Length() + 10.0f; at += 0.37f) {
            // On the line, beside it, well off it (a car spun into the infield), and where the hint lags behind.
            const Vec3 on = line->PositionAt(at);
            const Vec3 right = line->PlaceAt(at).direction;
            for (const float off : {0.0f, 1.5f, -4.0f, 25.0f, -25.0f})
                for (const float lag : {0.0f, 3.0f, -12.0f, 35.0f})
                    for (const float window : {40.0f, 12.0f}) {
                        const Vec3 position = on + Vec3(right.z, 0.0f, -right.x) * off;
                        ASSERT_EQ(line->Project(position, at - lag, window), ProjectByWalking(*line, position, at - lag, window))
                            << "at " << at << ", " << off << " m off, hint " << lag << " m behind, window " << window;
                    }
        }
    }
}

TEST(RacingLine, OffsetIsPositiveToTheRightOfTheDirectionOfTravel) {
    const RacingLine line({{{0, 0, 0}, 50}, {{0, 0, 100}, 50}}, false);
    EXPECT_NEAR(line.Offset({2, 0, 40}, 40.0f), 2.0f, 1e-4f);
    EXPECT_NEAR(line.Offset({-3, 0, 40}, 40.0f), -3.0f, 1e-4f);
}

}  // namespace
