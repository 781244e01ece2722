#pragma once
// A recorded run of one car: the inputs of every fixed step (with the control and engine flags) and a keyframe of
// the car's full state every kKeyframeInterval steps, plus the state after the last step. Values are rounded to
// what the compact binary form holds as they are appended, so a run replays the same from memory or from bytes.
//
// Binary form, little-endian: "CSRR", version byte, keyframe interval byte, step count (varint), then the steps and
// keyframes interleaved in step order. A step is a byte: 0x80 | n repeats the last step's inputs n more times
// (n 1..127); otherwise bits 0..4 say which of steer, throttle, brake, handbrake and flags follow, one byte each. A
// keyframe (before every kKeyframeInterval-th step and once at the end) is 45 bytes: position 3 x float32, rotation
// 4 x int16 (/32767), linear velocity 3 x int16 (cm/s), angular velocity 3 x int16 (mrad/s), then the car's gear,
// rpm/32, shift time, steer angle, flags, drift hold, standstill time and four wheel spins.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kits/vehicle/VehicleController.h"

namespace vehicle {

class RunRecording {
public:
    static constexpr int kKeyframeInterval = 20;  ///< steps: a keyframe every third of a second at 60 Hz
    static constexpr std::uint8_t kVersion = 1;

    struct Step {
        VehicleInputs inputs;  ///< as the car reads them (VehicleInputs::Quantized)
        bool canControl = false;
        bool engineRunning = false;
        friend bool operator==(const Step&, const Step&) = default;
    };

    /// Appends the next step; `keyframe` is the car's state before it and is required on every interval step.
    void Append(const Step& step, const VehicleState* keyframe);
    /// The car's state after the last step.
    void Finish(const VehicleState& finalState);

    std::size_t StepCount() const { return steps.size(); }
    const Step& StepAt(std::size_t index) const { return steps[index]; }
    /// The keyframe before step index * kKeyframeInterval.
    std::size_t KeyframeCount() const { return keyframes.size(); }
    const VehicleState& KeyframeAt(std::size_t index) const { return keyframes[index]; }
    const std::optional<VehicleState>& FinalState() const { return finalState; }
    float Seconds() const;
    bool Empty() const { return steps.empty(); }

    std::vector<std::uint8_t> Encode() const;
    std::size_t EncodedSize() const;
    /// The recording in `bytes`, or nullopt with `error` saying what is wrong with them.
    static std::optional<RunRecording> Decode(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

    /// A state rounded to what a keyframe holds.
    static VehicleState Rounded(const VehicleState& state);

private:
    std::vector<Step> steps;
    std::vector<VehicleState> keyframes;
    std::optional<VehicleState> finalState;
};

}  // namespace vehicle
