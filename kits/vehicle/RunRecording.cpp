/*
 * Keeps a run as rounded steps and periodic keyframes, and converts it to a compact byte form and
 * back. Append and Finish round values on the way in, so Encode can compare neighbouring steps
 * exactly and fold equal ones into repeat bytes. Writer and Reader handle the primitive values,
 * while WriteKeyframe and ReadKeyframe must mirror each other field by field, as must Encode and
 * Decode. Decode checks lengths before it reads, because most Reader methods do not, and it
 * returns nothing at the first mismatch.
 */
#include "kits/vehicle/RunRecording.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace vehicle {
namespace {

constexpr std::uint8_t kMagic[4] = {'C', 'S', 'R', 'R'};
// The top bit marks a repeat byte, which leaves seven bits for the count and so a maximum of 127.
constexpr std::uint8_t kRepeat = 0x80;
constexpr int kMaxRepeat = 127;
// Must equal what WriteKeyframe emits: 12 bytes of position, 8 of rotation, 12 of velocities and
// 13 of dynamics. Decode relies on it to check the length before ReadKeyframe runs.
constexpr std::size_t kKeyframeBytes = 45;

// Steer maps to -127..127, so zero is exact and both sides are symmetric: 0.5 gives 63.5, which
// rounds to 64 and reads back as 64/127.
std::int8_t SteerByte(float steer) { return static_cast<std::int8_t>(std::lround(std::clamp(steer, -1.0f, 1.0f) * 127.0f)); }
std::uint8_t PedalByte(float pedal) { return static_cast<std::uint8_t>(std::lround(std::clamp(pedal, 0.0f, 1.0f) * 127.0f)); }
std::uint8_t FlagsByte(const RunRecording::Step& s) { return static_cast<std::uint8_t>((s.canControl ? 1 : 0) | (s.engineRunning ? 2 : 0)); }

std::int16_t Fixed16(float value, float scale) {
    // A value that is not finite is stored as 0, and one out of range saturates. At scale 100 a
    // velocity therefore stops at 327.67 m/s.
    const float scaled = std::isfinite(value) ? std::round(value * scale) : 0.0f;
    return static_cast<std::int16_t>(std::clamp(scaled, -32767.0f, 32767.0f));
}
std::uint8_t Fixed8(float value, float scale) {
    const float scaled = std::isfinite(value) ? std::round(value * scale) : 0.0f;
    // Negative values become 0 and large ones stop at 255: with scale 1000 that is 0.255, with
    // scale 8 it is 31.875.
    return static_cast<std::uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
}

class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : out(out) {}
    void U8(std::uint8_t v) { out.push_back(v); }
    void I16(std::int16_t v) {
        const auto u = static_cast<std::uint16_t>(v);
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    void U16(std::uint16_t v) { I16(static_cast<std::int16_t>(v)); }
    void F32(float v) {
        const auto u = std::bit_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    // Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
    // 0x02.
    void Varint(std::uint64_t v) {
        while (v >= 0x80) {
            out.push_back(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<std::uint8_t>(v));
    }

private:
    std::vector<std::uint8_t>& out;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> in) : in(in) {}
    // Subtracting from the size avoids the overflow that pos + n could have. U8, I16, U16 and F32
    // do not check for themselves, so call this first.
    bool Has(std::size_t n) const { return in.size() - pos >= n; }
    std::uint8_t U8() { return in[pos++]; }
    std::int16_t I16() {
        const auto lo = in[pos], hi = in[pos + 1];
        pos += 2;
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    std::uint16_t U16() { return static_cast<std::uint16_t>(I16()); }
    float F32() {
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(in[pos + i]) << (8 * i);
        pos += 4;
        return std::bit_cast<float>(u);
    }
    // Returns false when the bytes run out or when a tenth byte still asks for more, since ten
    // groups of seven bits already cover 64.
    bool Varint(std::uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (!Has(1)) return false;
            const std::uint8_t b = U8();
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool AtEnd() const { return pos == in.size(); }

private:
    std::span<const std::uint8_t> in;
    std::size_t pos = 0;
};

void WriteKeyframe(Writer& w, const VehicleState& s) {
    for (int i = 0; i < 3; ++i) w.F32(s.position[i]);
    w.I16(Fixed16(s.rotation.w, 32767.0f));
    w.I16(Fixed16(s.rotation.x, 32767.0f));
    w.I16(Fixed16(s.rotation.y, 32767.0f));
    w.I16(Fixed16(s.rotation.z, 32767.0f));
    for (int i = 0; i < 3; ++i) w.I16(Fixed16(s.linearVelocity[i], 100.0f));
    for (int i = 0; i < 3; ++i) w.I16(Fixed16(s.angularVelocity[i], 1000.0f));
    const DynamicsSnapshot& d = s.dynamics;
    // Going through int8 keeps reverse intact: gear -1 is stored as 0xFF, and ReadKeyframe casts
    // it back to -1.
    w.U8(static_cast<std::uint8_t>(static_cast<std::int8_t>(std::clamp(d.powertrain.gear, -1, 100))));
    // Steps of 32 rpm fit the range into 16 bits; 3000 rpm is 93.75 steps, stored as 94 and read
    // back as 3008.
    w.U16(static_cast<std::uint16_t>(std::clamp(std::lround(d.powertrain.rpm / 32.0f), 0L, 65535L)));
    w.U8(Fixed8(d.powertrain.shiftTimer, 1000.0f));
    w.I16(Fixed16(d.steerAngle, 10000.0f));
    w.U8(static_cast<std::uint8_t>((d.reverse ? 1 : 0) | (d.drift.drifting ? 2 : 0)));
    w.U8(Fixed8(d.drift.failingFor, 500.0f));
    w.U8(Fixed8(d.standstill, 500.0f));
    for (float spin : d.wheelSpin) w.U8(Fixed8(spin, 8.0f));
}

VehicleState ReadKeyframe(Reader& r) {
    VehicleState s;
    for (int i = 0; i < 3; ++i) s.position[i] = r.F32();
    s.rotation.w = r.I16() / 32767.0f;
    s.rotation.x = r.I16() / 32767.0f;
    s.rotation.y = r.I16() / 32767.0f;
    s.rotation.z = r.I16() / 32767.0f;
    for (int i = 0; i < 3; ++i) s.linearVelocity[i] = r.I16() / 100.0f;
    for (int i = 0; i < 3; ++i) s.angularVelocity[i] = r.I16() / 1000.0f;
    DynamicsSnapshot& d = s.dynamics;
    d.powertrain.gear = static_cast<std::int8_t>(r.U8());
    d.powertrain.rpm = r.U16() * 32.0f;
    d.powertrain.shiftTimer = r.U8() / 1000.0f;
    d.steerAngle = r.I16() / 10000.0f;
    const std::uint8_t flags = r.U8();
    d.reverse = flags & 1;
    d.drift.drifting = flags & 2;
    d.drift.failingFor = r.U8() / 500.0f;
    d.standstill = r.U8() / 500.0f;
    for (float& spin : d.wheelSpin) spin = r.U8() / 8.0f;
    return s;
}

RunRecording::Step ReadStepBytes(Reader& r, std::uint8_t mask, const RunRecording::Step& last) {
    // Fields whose mask bit is clear keep the previous step's value; the others are read in bit
    // order, as Encode writes them.
    RunRecording::Step s = last;
    if (mask & 1) s.inputs.steer = static_cast<std::int8_t>(r.U8()) / 127.0f;
    if (mask & 2) s.inputs.throttle = r.U8() / 127.0f;
    if (mask & 4) s.inputs.brake = r.U8() / 127.0f;
    if (mask & 8) s.inputs.handbrake = r.U8() / 127.0f;
    if (mask & 16) {
        const std::uint8_t flags = r.U8();
        s.canControl = flags & 1;
        s.engineRunning = flags & 2;
    }
    return s;
}

}  // namespace

VehicleState RunRecording::Rounded(const VehicleState& state) {
    std::vector<std::uint8_t> bytes;
    Writer w(bytes);
    VehicleState normalised = state;
    // A unit quaternion has components within -1..1, which is what the 16-bit scale can hold.
    // Rounding them leaves the length slightly off, hence the second normalisation after reading.
    normalised.rotation = glm::normalize(state.rotation);
    WriteKeyframe(w, normalised);
    Reader r(bytes);
    VehicleState rounded = ReadKeyframe(r);
    rounded.rotation = glm::normalize(rounded.rotation);
    return rounded;
}

void RunRecording::Append(const Step& step, const VehicleState* keyframe) {
    Step rounded = step;
    rounded.inputs = step.inputs.Quantized();
    // Tested before the push, while size() is still the new step's index. A missing keyframe gets
    // a default state so that keyframe k stays paired with step 20 * k.
    if (steps.size() % kKeyframeInterval == 0) keyframes.push_back(keyframe ? Rounded(*keyframe) : VehicleState{});
    steps.push_back(rounded);
}

void RunRecording::Finish(const VehicleState& state) { finalState = Rounded(state); }

float RunRecording::Seconds() const { return static_cast<float>(steps.size()) / 60.0f; }

std::vector<std::uint8_t> RunRecording::Encode() const {
    std::vector<std::uint8_t> out;
    // Only an estimate that saves reallocations; steps that change many fields take more than two
    // bytes.
    out.reserve(16 + steps.size() * 2 + keyframes.size() * kKeyframeBytes);
    Writer w(out);
    for (std::uint8_t b : kMagic) w.U8(b);
    w.U8(kVersion);
    w.U8(static_cast<std::uint8_t>(kKeyframeInterval));
    w.Varint(steps.size());
    Step last;
    int repeats = 0;
    auto flush = [&] {
        if (repeats > 0) w.U8(static_cast<std::uint8_t>(kRepeat | repeats));
        repeats = 0;
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i % kKeyframeInterval == 0) {
            // Pending repeats belong to steps before this keyframe and must be written first.
            // Forty equal steps give one full step, 0x93 (19 repeats), a keyframe, then 0x94 (20
            // repeats), as `last` carries over the keyframe.
            flush();
            WriteKeyframe(w, keyframes[i / kKeyframeInterval]);
        }
        const Step& s = steps[i];
        if (i > 0 && s == last) {
            // Flushing at every keyframe keeps runs to 20 at the current interval; this limit
            // keeps the count within seven bits should the interval grow past 127.
            if (++repeats == kMaxRepeat) flush();
            continue;
        }
        flush();
        std::uint8_t mask = 0;
        // Step 0 has no predecessor, so it writes all five fields and never depends on the
        // defaults in `last`.
        if (i == 0 || s.inputs.steer != last.inputs.steer) mask |= 1;
        if (i == 0 || s.inputs.throttle != last.inputs.throttle) mask |= 2;
        if (i == 0 || s.inputs.brake != last.inputs.brake) mask |= 4;
        if (i == 0 || s.inputs.handbrake != last.inputs.handbrake) mask |= 8;
        if (i == 0 || FlagsByte(s) != FlagsByte(last)) mask |= 16;
        w.U8(mask);
        if (mask & 1) w.U8(static_cast<std::uint8_t>(SteerByte(s.inputs.steer)));
        if (mask & 2) w.U8(PedalByte(s.inputs.throttle));
        if (mask & 4) w.U8(PedalByte(s.inputs.brake));
        if (mask & 8) w.U8(PedalByte(s.inputs.handbrake));
        if (mask & 16) w.U8(FlagsByte(s));
        last = s;
    }
    // A run that reaches the last step is still pending here.
    flush();
    w.U8(finalState ? 1 : 0);
    if (finalState) WriteKeyframe(w, *finalState);
    return out;
}

// Does a full encode and throws the bytes away, so avoid calling it in a tight loop.
std::size_t RunRecording::EncodedSize() const { return Encode().size(); }

std::optional<RunRecording> RunRecording::Decode(std::span<const std::uint8_t> bytes, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<RunRecording> {
        if (error) *error = why;
        return std::nullopt;
    };
    Reader r(bytes);
    // Covers the four magic bytes, the version and the interval, which are read unchecked below.
    if (!r.Has(6)) return fail("too short for a recording");
    for (std::uint8_t b : kMagic)
        if (r.U8() != b) return fail("not a recording");
    if (r.U8() != kVersion) return fail("unknown recording version");
    if (r.U8() != kKeyframeInterval) return fail("unexpected keyframe interval");
    std::uint64_t count = 0;
    if (!r.Varint(count)) return fail("truncated step count");
    // Every step takes at least a bit of a repeat byte; a count far beyond the bytes is damage, not a long run.
    if (count > bytes.size() * kMaxRepeat) return fail("step count larger than the data");

    RunRecording recording;
    // The check above bounds this allocation: 100 bytes of input can reserve at most 12700 steps.
    recording.steps.reserve(static_cast<std::size_t>(count));
    Step last;
    int repeats = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (i % kKeyframeInterval == 0) {
            // Encode ends each run before a keyframe, so a run still open here means that the
            // bytes and the step count disagree.
            if (repeats > 0) return fail("a repeat runs across a keyframe");
            if (!r.Has(kKeyframeBytes)) return fail("truncated keyframe");
            VehicleState keyframe = ReadKeyframe(r);
            if (!std::isfinite(keyframe.position.x) || !std::isfinite(keyframe.position.y) ||
                !std::isfinite(keyframe.position.z))
                return fail("keyframe position is not a number");
            keyframe.rotation = glm::normalize(keyframe.rotation);
            if (!std::isfinite(keyframe.rotation.w)) return fail("keyframe rotation is zero");
            recording.keyframes.push_back(keyframe);
        }
        if (repeats > 0) {
            // A step inside a run takes no bytes of its own.
            --repeats;
            recording.steps.push_back(last);
            continue;
        }
        if (!r.Has(1)) return fail("truncated step");
        const std::uint8_t head = r.U8();
        if (head & kRepeat) {
            repeats = head & 0x7F;
            if (repeats == 0 || i == 0) return fail("bad repeat");
            // The head byte itself stands for the current step: 0x93 covers this one and leaves 18
            // to come.
            --repeats;
            recording.steps.push_back(last);
            continue;
        }
        if (head & 0xE0) return fail("bad step mask");
        // Each set bit announces one byte, so the mask 0x13 needs three: steer, throttle and
        // flags.
        const int fields = std::popcount(static_cast<unsigned>(head));
        if (!r.Has(static_cast<std::size_t>(fields))) return fail("truncated step");
        last = ReadStepBytes(r, head, last);
        recording.steps.push_back(last);
    }
    if (repeats > 0) return fail("a repeat runs past the last step");
    if (!r.Has(1)) return fail("truncated end");
    const std::uint8_t hasFinal = r.U8();
    if (hasFinal > 1) return fail("bad end marker");
    if (hasFinal) {
        if (!r.Has(kKeyframeBytes)) return fail("truncated final state");
        VehicleState final = ReadKeyframe(r);
        final.rotation = glm::normalize(final.rotation);
        if (!std::isfinite(final.position.x) || !std::isfinite(final.rotation.w)) return fail("bad final state");
        recording.finalState = final;
    }
    // Leftover bytes are refused, so a recording must fill its input exactly.
    if (!r.AtEnd()) return fail("data after the end of the recording");
    return recording;
}

}  // namespace vehicle
