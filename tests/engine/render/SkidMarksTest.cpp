/*
 * Checks how points fed for each wheel become joined pieces in a ring that the wheels share. The
 * first Extend for a wheel only sets a start, a later point far enough away adds a piece, and End
 * makes the next point a start again. The tests read the corners and opacities from Segments
 * rather than looking at pixels.
 */
#include "engine/render/SkidMarks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/RuntimeFixture.h"

namespace {

using engine::SkidMarks;
using engine::Vec3;

class Marks : public testing_support::RuntimeFixture {
protected:
    void SetUp() override {
        marks = &Create("Effects").AddComponent<SkidMarks>();
        StepFrames(1);
    }
    SkidMarks* marks = nullptr;
};

TEST_F(Marks, ExtendingLaysPiecesAsWideAsTheTyreAcrossTheDirectionOfTravel) {
    EXPECT_EQ(SkidMarks::Find(), marks);
    marks->width = 0.3f;
    marks->lift = 0.01f;
    marks->Extend(0, {0, 0, 0}, 0.5f);
    EXPECT_TRUE(marks->Segments().empty()) << "the first point only starts the mark";
    marks->Extend(0, {0, 0, 1}, 1.0f);
    marks->Extend(0, {1, 0, 2}, 0.8f);
    ASSERT_EQ(marks->Segments().size(), 2u);
    const SkidMarks::Segment& first = marks->Segments()[0];
    // b0 and b1 are the corners of the piece's far edge, and a0 and a1 those of its near edge, so
    // this length is the full width of the mark.
    EXPECT_NEAR(glm::length(first.b1 - first.b0), 0.3f, 1e-5f);
    // Driving along +Z, right is +X: b0 is on the left, b1 on the right.
    EXPECT_LT(first.b0.x, first.b1.x);
    EXPECT_NEAR(first.b0.y, 0.01f, 1e-6f) << "lifted off the road";
    // Each end keeps the opacity passed with its own point, so the piece goes from 0.5 to 1.
    EXPECT_FLOAT_EQ(first.startOpacity, 0.5f);
    EXPECT_FLOAT_EQ(first.endOpacity, 1.0f);
    // The pieces join: the second starts where the first ended.
    const SkidMarks::Segment& second = marks->Segments()[1];
    // The corners are equal exactly, not nearly: the bend shares one edge, and only the far edge
    // turns to the new direction.
    EXPECT_EQ(second.a0, first.b0);
    EXPECT_EQ(second.a1, first.b1);
    EXPECT_NEAR(glm::dot(second.b1 - second.b0, Vec3(1, 0, 1)), 0.0f, 1e-5f) << "square to the new direction";
}

TEST_F(Marks, EndBreaksTheMarkAndShortMovesWait) {
    marks->minSegmentLength = 0.5f;
    marks->Extend(3, {0, 0, 0}, 1.0f);
    marks->Extend(3, {0, 0, 0.2f}, 1.0f);
    EXPECT_TRUE(marks->Segments().empty());
    // The short move did not shift the start. Measured from z = 0 this is 0.6, past the minimum of
    // 0.5; from z = 0.2 it would be only 0.4 and add nothing.
    marks->Extend(3, {0, 0, 0.6f}, 1.0f);
    EXPECT_EQ(marks->Segments().size(), 1u);
    marks->End(3);
    marks->Extend(3, {0, 0, 10.0f}, 1.0f);
    EXPECT_EQ(marks->Segments().size(), 1u) << "no piece across the gap";
    marks->Extend(3, {0, 0, 11.0f}, 1.0f);
    ASSERT_EQ(marks->Segments().size(), 2u);
    EXPECT_NEAR(marks->Segments()[1].a0.z, 10.0f, 1e-5f);
    // Another wheel's mark is its own.
    marks->Extend(4, {5, 0, 0}, 1.0f);
    EXPECT_EQ(marks->Segments().size(), 2u);
}

TEST_F(Marks, FullRingOverwritesTheOldestAndBadPointsAreIgnored) {
    marks->capacity = 16;
    const auto before = marks->Version();
    for (int i = 0; i <= 20; ++i) marks->Extend(0, {0, 0, static_cast<float>(i)}, 1.0f);
    EXPECT_GT(marks->Version(), before);
    ASSERT_EQ(marks->Segments().size(), 16u);
    // 20 pieces laid, 16 kept: the oldest left is the 5th, ending at z = 5.
    const SkidMarks::Segment& oldest = marks->Segments()[marks->Oldest()];
    EXPECT_NEAR(oldest.b0.z, 5.0f, 1e-5f);
    const auto version = marks->Version();
    marks->Extend(0, {std::nanf(""), 0, 30}, 1.0f);
    marks->Extend(0, {0, 0, 21}, std::nanf(""));
    EXPECT_EQ(marks->Segments().size(), 16u);
    // The newest piece lies 15 places after the oldest, wrapped round the ring: with the oldest at
    // index 5 it is at (5 + 15) % 16 = 4.
    EXPECT_NEAR(marks->Segments()[(marks->Oldest() + 15) % 16].endOpacity, 0.0f, 1e-6f) << "NaN opacity reads 0";
    EXPECT_GT(marks->Version(), version);
    marks->Clear();
    EXPECT_TRUE(marks->Segments().empty());
}

}  // namespace
