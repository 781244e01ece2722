// The tyre's sideways grip curve: its slope at the start, where it peaks and how far it falls off sliding.

#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/Units.h"
#include "kits/vehicle/CarTemplate.h"

namespace {

using vehicle::GripCurve;

constexpr float kDegree = engine::kDegreesToRadians;

struct Tyre {
    const char* what;
    float friction;
    float stiffness;   ///< (1/rad) cornering stiffness
    float peakSlip;    ///< (rad)
    float slideRatio;  ///< share of the peak left sliding sideways
};

const Tyre kTyres[] = {
    {.what = "a road tyre", .friction = 1.0f, .stiffness = 16.0f, .peakSlip = 0.12f, .slideRatio = 0.82f},
    {.what = "a grippy front with a soft start, as the fast cars ship",
     .friction = 1.25f, .stiffness = 12.0f, .peakSlip = 0.12f, .slideRatio = 0.82f},
    {.what = "a stiff rear that peaks late and slides on well",
     .friction = 0.95f, .stiffness = 18.0f, .peakSlip = 0.16f, .slideRatio = 0.85f},
    {.what = "a soft tyre that falls off further",
     .friction = 1.25f, .stiffness = 12.0f, .peakSlip = 0.17f, .slideRatio = 0.75f},
};

class GripCurveShape : public ::testing::TestWithParam<Tyre> {
protected:
    GripCurve Curve() const {
        GripCurve curve;
        curve.corneringStiffness = GetParam().stiffness;
        curve.peakSlip = GetParam().peakSlip;
        curve.slideRatio = GetParam().slideRatio;
        return curve;
    }
    float Share(float slip) const { return Curve().SideShare(slip, GetParam().friction); }
};

TEST_P(GripCurveShape, StartsAtTheCorneringStiffness) {
    // Side force per radian per newton of load near straight ahead: the share's slope times the friction.
    const float slip = 0.002f;
    EXPECT_NEAR(Share(slip) / slip * GetParam().friction, GetParam().stiffness, 0.02f * GetParam().stiffness);
    EXPECT_FLOAT_EQ(Share(-slip), Share(slip)) << "either side alike";
    EXPECT_EQ(Share(0.0f), 0.0f);
}

TEST_P(GripCurveShape, PeaksAtItsPeakSlipAndFallsOffProgressively) {
    float best = 0.0f, bestSlip = 0.0f, last = 0.0f;
    bool fallsSteadily = true;
    for (float slip = 0.0f; slip <= 90.0f * kDegree; slip += 0.002f) {
        const float share = Share(slip);
        if (share > best) best = share, bestSlip = slip;
        if (slip > GetParam().peakSlip + 0.01f && share > last + 1e-5f) fallsSteadily = false;
        last = share;
    }
    EXPECT_NEAR(best, 1.0f, 1e-3f);
    EXPECT_NEAR(bestSlip, GetParam().peakSlip, 0.005f);
    EXPECT_TRUE(fallsSteadily) << "no second hump past the peak";
    // Sliding 30 to 60 degrees the tyre keeps most of its grip, and less the further round.
    EXPECT_GT(Share(30.0f * kDegree), Share(60.0f * kDegree));
    EXPECT_LT(Share(30.0f * kDegree), 0.95f);
    EXPECT_GT(Share(60.0f * kDegree), 0.75f);
    EXPECT_NEAR(Share(90.0f * kDegree), GetParam().slideRatio, 0.04f) << "sideways it slides at its sliding grip";
}

INSTANTIATE_TEST_SUITE_P(Table, GripCurveShape, ::testing::ValuesIn(kTyres),
                         [](const auto& info) { return "Tyre" + std::to_string(info.index); });

}  // namespace
