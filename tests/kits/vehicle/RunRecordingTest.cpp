/*
 * Checks the recorded run as plain data, with no physics or scene. StateAt and Record make up
 * repeatable runs, which are encoded to bytes, decoded and compared, or measured against a size
 * budget. The damage table edits the bytes of a good run at fixed offsets and expects a refusal
 * with a reason, so those cases depend on the byte layout and must follow it when it changes.
 */
#include "kits/vehicle/RunRecording.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace {

using vehicle::RunRecording;
using vehicle::VehicleInputs;
using vehicle::VehicleState;

// Position and heading depend on the step and the rest is constant: step 10 stands at (1.0, 0.35,
// 7.0), turned 0.1 rad. Tests can therefore rebuild the exact state of a step to compare with.
VehicleState StateAt(int step) {
    VehicleState s;
    s.position = {0.1f * step, 0.35f, 2.0f + 0.5f * step};
    s.rotation = glm::normalize(glm::angleAxis(0.01f * step, engine::kUp));
    s.linearVelocity = {1.5f, -0.02f, 30.0f};
    s.angularVelocity = {0.0f, 0.8f, 0.01f};
    s.dynamics.powertrain = {2, 5120.0f, 0.05f};
    s.dynamics.drift = {true, 0.1f};
    s.dynamics.steerAngle = -0.21f;
    s.dynamics.wheelSpin = {0.0f, 0.0f, 4.5f, 5.0f};
    return s;
}

/// A run of `steps` with inputs from `input`, keyframes where they are due, and an end state.
RunRecording Record(int steps, const std::function<VehicleInputs(int)>& input) {
    RunRecording r;
    for (int i = 0; i < steps; ++i) {
        const VehicleState state = StateAt(i);
        // Steps 0, 20, 40 and so on pass a keyframe and the others pass null. The end state below
        // is that of index `steps`, one past the last input, because it is the state after that
        // input was applied.
        r.Append({input(i), true, true}, i % RunRecording::kKeyframeInterval == 0 ? &state : nullptr);
    }
    r.Finish(StateAt(steps));
    return r;
}

TEST(VehicleInputs, QuantizedClampsRoundsAndReadsNaNAsZero) {
    // Steering is limited to -1..1 and the pedals to 0..1, in steps of 1/127 for steering: 0.5 *
    // 127 = 63.5 rounds to 64, which reads back as about 0.504.
    const VehicleInputs q = VehicleInputs{0.5f, 1.7f, -0.2f, std::numeric_limits<float>::quiet_NaN()}.Quantized();
    EXPECT_FLOAT_EQ(q.steer, std::round(0.5f * 127.0f) / 127.0f);
    EXPECT_FLOAT_EQ(q.throttle, 1.0f);
    EXPECT_FLOAT_EQ(q.brake, 0.0f);
    EXPECT_FLOAT_EQ(q.handbrake, 0.0f);
    EXPECT_EQ(q.Quantized(), q) << "rounding twice changes nothing";
    const VehicleInputs infinite{-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), 0, 0};
    EXPECT_FLOAT_EQ(infinite.Quantized().steer, -1.0f);
    EXPECT_FLOAT_EQ(infinite.Quantized().throttle, 1.0f);
}

TEST(RunRecording, RoundTripsThroughBytesExactly) {
    // 437 is no multiple of 20, so the last keyframe covers only 17 steps and the count rounds up
    // to 22. Steering changes all the time, while the pedals hold for long stretches or flick for
    // one step.
    const RunRecording original = Record(437, [](int i) {
        return VehicleInputs{std::sin(i * 0.05f), i % 90 < 60 ? 1.0f : 0.3f, i % 200 > 180 ? 0.5f : 0.0f,
                             i % 150 == 0 ? 1.0f : 0.0f};
    });
    const std::vector<std::uint8_t> bytes = original.Encode();
    EXPECT_EQ(bytes.size(), original.EncodedSize());
    std::string error;
    const auto decoded = RunRecording::Decode(bytes, &error);
    ASSERT_TRUE(decoded.has_value()) << error;
    ASSERT_EQ(decoded->StepCount(), original.StepCount());
    for (std::size_t i = 0; i < original.StepCount(); ++i) ASSERT_EQ(decoded->StepAt(i), original.StepAt(i)) << i;
    ASSERT_EQ(decoded->KeyframeCount(), (437u + 19u) / 20u);
    for (std::size_t k = 0; k < original.KeyframeCount(); ++k) {
        // Exact equality is meant here: both sides are recordings, so any rounding must have
        // happened before encoding, and the bytes may lose nothing more.
        const VehicleState& a = original.KeyframeAt(k);
        const VehicleState& b = decoded->KeyframeAt(k);
        EXPECT_EQ(a.position, b.position);
        EXPECT_EQ(a.rotation, b.rotation);
        EXPECT_EQ(a.linearVelocity, b.linearVelocity);
        EXPECT_EQ(a.dynamics.powertrain.gear, b.dynamics.powertrain.gear);
        EXPECT_EQ(a.dynamics.drift.drifting, b.dynamics.drift.drifting);
    }
    ASSERT_TRUE(decoded->FinalState().has_value());
    EXPECT_EQ(decoded->FinalState()->position, original.FinalState()->position);
}

TEST(RunRecording, KeyframesKeepTheStateCloseEnoughToSnapTo) {
    const VehicleState exact = StateAt(123);
    const VehicleState rounded = RunRecording::Rounded(exact);
    EXPECT_EQ(rounded.position, exact.position) << "positions are kept as they are";
    // A quaternion and its negative are the same rotation, hence the absolute value. The limit
    // allows an error of about 0.0028 rad.
    EXPECT_GT(std::fabs(glm::dot(rounded.rotation, exact.rotation)), 1.0f - 1e-6f);
    EXPECT_LT(glm::distance(rounded.linearVelocity, exact.linearVelocity), 0.01f);
    EXPECT_LT(glm::distance(rounded.angularVelocity, exact.angularVelocity), 0.001f);
    EXPECT_NEAR(rounded.dynamics.powertrain.rpm, exact.dynamics.powertrain.rpm, 16.0f);
    EXPECT_NEAR(rounded.dynamics.steerAngle, exact.dynamics.steerAngle, 1e-4f);
    EXPECT_NEAR(rounded.dynamics.wheelSpin[3], exact.dynamics.wheelSpin[3], 0.07f);
}

TEST(RunRecording, SteadyInputsCostAlmostNothing) {
    // A minute held flat out: the keyframes are nearly all of it.
    const RunRecording steady = Record(3600, [](int) { return VehicleInputs{0.0f, 1.0f, 0.0f, 0.0f}; });
    // 3600 / 20 = 180 keyframes plus the end state, at 45 bytes each: 8145 bytes. On top of that,
    // steady inputs may cost one byte per 20 steps and busy ones three bytes a step.
    const std::size_t keyframeBytes = 181 * 45;
    EXPECT_LT(steady.EncodedSize(), keyframeBytes + 3600 / 20 + 100);
    // A minute of inputs that change every step (an autopilot) stays small too.
    const RunRecording busy = Record(3600, [](int i) { return VehicleInputs{std::sin(i * 0.1f), 0.5f + 0.5f * std::cos(i * 0.07f), 0, 0}; });
    EXPECT_LT(busy.EncodedSize(), keyframeBytes + 3600 * 3 + 100);
}

// Damaged bytes are refused with a reason, never read past their end.
struct DamageCase {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.what; }

class RunRecordingDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(RunRecordingDamage, IsRefused) {
    std::vector<std::uint8_t> bytes = Record(95, [](int i) { return VehicleInputs{i % 7 * 0.1f, 1.0f, 0, 0}; }).Encode();
    GetParam().damage(bytes);
    std::string error;
    EXPECT_FALSE(RunRecording::Decode(bytes, &error).has_value()) << GetParam().what;
    EXPECT_FALSE(error.empty()) << GetParam().what;
}

// Offsets used below: the magic starts at 0, the version is at 4, the keyframe interval at 5, the
// step count at 6, the first keyframe at 7 and, 45 bytes on, the first step's mask at 52. The
// count takes one byte only because 95 is below 128. Cutting 46 bytes removes the end state and
// its marker.
INSTANTIATE_TEST_SUITE_P(
    Table, RunRecordingDamage,
    ::testing::Values(
        DamageCase{"empty", [](auto& b) { b.clear(); }},
        DamageCase{"wrong magic", [](auto& b) { b[0] = 'X'; }},
        DamageCase{"newer version", [](auto& b) { b[4] = 99; }},
        DamageCase{"other keyframe interval", [](auto& b) { b[5] = 30; }},
        DamageCase{"cut in the middle", [](auto& b) { b.resize(b.size() / 2); }},
        DamageCase{"cut before the end marker", [](auto& b) { b.resize(b.size() - 46); }},
        DamageCase{"trailing bytes", [](auto& b) { b.push_back(0); }},
        DamageCase{"huge step count", [](auto& b) {
                       // Replace the one-byte count (95) by a varint of about 2^35.
                       b.erase(b.begin() + 6);
                       // Seven bits a byte, the top bit meaning that more follow: 35 one bits, or
                       // 2^35 - 1 steps.
                       const std::uint8_t big[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
                       b.insert(b.begin() + 6, std::begin(big), std::end(big));
                   }},
        DamageCase{"bad step mask", [](auto& b) { b[7 + 45] = 0x40; }},
        DamageCase{"position not a number", [](auto& b) {
                       const float nan = std::numeric_limits<float>::quiet_NaN();
                       // Offset 7 is not aligned for a float, so the bytes are copied in rather
                       // than written through a float pointer.
                       std::memcpy(&b[7], &nan, 4);
                   }}));

}  // namespace
