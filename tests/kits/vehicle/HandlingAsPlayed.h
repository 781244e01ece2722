#pragma once
// The drift drives as players drive them, header only (the handling benchmark runs them): the car is the player's,
// its inputs come from the game's own input system and shipped input map through its PlayerDriver, and the
// counter-steer assist is on as the game ships it. A keyboard player presses and releases the arrow keys and the
// space bar about ten times a second, so the steering and the throttle ramp towards a held key and fall back as the
// map's key ramps say; a pad player holds the stick and the trigger still. Beside them, drives on the
// car's inputs straight from one captured drift state: the drift's slip against the throttle, donuts, and letting
// go of the wheel after a flick.

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "engine/input/Input.h"
#include "engine/input/InputMap.h"
#include "engine/input/InputSimulator.h"
#include "engine/input/InputSystem.h"
#include "kits/vehicle/PlayerDriver.h"
#include "kits/vehicle/VehicleSpawner.h"
#include "tests/kits/vehicle/HandlingManoeuvres.h"

namespace vehicle_testing {

/// A handling rig whose car is the player vehicle, with the counter-steer assist on, driven by its PlayerDriver
/// from keys and a game controller fed through the input system with the given map.
class PlayedRig {
public:
    static constexpr int kStepsPerDecision = 6;  ///< a player's choice lasts a tenth of a second

    PlayedRig(std::shared_ptr<const vehicle::CarTemplate> car, std::shared_ptr<const engine::InputMap> map)
        : rig(std::move(car)), input(rig.OwnRuntime(), std::move(map)) {
        vehicle::VehicleSpawner::RegisterPlayerVehicle(rig.Car(), true, true);
        rig.Car().counterSteerAssist = true;
        rig.Car().Object().AddComponent<vehicle::PlayerDriver>();
    }
    ~PlayedRig() { engine::Input::Reset(); }  // no key or stick stays held into the next drive
    PlayedRig(const PlayedRig&) = delete;
    PlayedRig& operator=(const PlayedRig&) = delete;

    HandlingRig& Rig() { return rig; }
    /// One step on what the player holds.
    void Step() { rig.StepWithItsDrivers(); }
    /// (rad) the body's slip towards the tail-out side of a drift turning to `side` (1 right, -1 left).
    float HeldSlip(float side) { return -side * rig.Dynamics().SlipAngle(); }

private:
    HandlingRig rig;
    engine::InputSystem input;
};

/// What a keyboard player holds for the next tenth of a second.
struct KeyChoice {
    int steer = 0;  ///< -1 the left arrow, 1 the right arrow, 0 neither
    bool throttle = false;
    bool handbrake = false;
};

/// The player's fingers on the arrow keys and the space bar: a key goes down or up only when the choice changes.
class KeyboardHands {
public:
    void Hold(const KeyChoice& choice) {
        Set(engine::Key::Left, choice.steer < 0, held.steer < 0);
        Set(engine::Key::Right, choice.steer > 0, held.steer > 0);
        Set(engine::Key::Up, choice.throttle, held.throttle);
        Set(engine::Key::Space, choice.handbrake, held.handbrake);
        held = choice;
    }

private:
    static void Set(engine::Key key, bool down, bool wasDown) {
        if (down && !wasDown) engine::InputSimulator::KeyDown(key);
        if (!down && wasDown) engine::InputSimulator::KeyUp(key);
    }
    KeyChoice held;
};

/// How a keyboard player reads a drift: the slip a look-ahead from now (the body's yaw beyond the circle's turn
/// grows it), and how far from the wanted slip it may stray before the player steers.
struct DriftKeyStyle {
    float lookAheadSeconds = 0.25f;
    float bandDeg = 6.0f;
};

/// The keyboard player's drift: throttle on while the slip it sees coming is short of the wanted one; the arrow
/// away from the bend (counter-steer) when that slip runs past it by the style's band, the arrow into the bend when
/// it falls short by the band or the car turns too slowly for the circle, no arrow between (the assist then rests
/// the wheels in the slide). `side` is the way the drift turns: 1 right, -1 left.
inline KeyChoice DriftKeys(float side, float slip, float yawRate, float speed, float radius, const DriftKeyStyle& style,
                           float wantedDeg = 30.0f) {
    const float coming = slip + style.lookAheadSeconds * (side * yawRate - speed / radius);
    KeyChoice choice;
    choice.throttle = coming < wantedDeg * kDegree;
    const int into = side > 0.0f ? 1 : -1;
    if (coming > (wantedDeg + style.bandDeg) * kDegree)
        choice.steer = -into;
    else if (coming < (wantedDeg - style.bandDeg) * kDegree || side * yawRate < 0.85f * speed / radius)
        choice.steer = into;
    return choice;
}

/// The longest unbroken stretch of a drive inside the 20-40 degree band.
class BandHold {
public:
    void Add(float slip) {
        const bool in = slip > 20.0f * kDegree && slip < 40.0f * kDegree;
        run = in ? run + HandlingRig::kStep : 0.0f;
        slipSum = in ? slipSum + slip : 0.0f;
        samples = in ? samples + 1 : 0;
        if (run > best) {
            best = run;
            meanSlip = slipSum / static_cast<float>(samples);
        }
    }
    float Seconds() const { return best; }
    float MeanSlipDeg() const { return best > 0.0f ? meanSlip / kDegree : kNotReached; }

private:
    float run = 0.0f, best = 0.0f, slipSum = 0.0f, meanSlip = 0.0f;
    int samples = 0;
};

/// Keys held a tenth of a second at a time until `done` says the car is where the player wanted it, or `budget`
/// seconds pass; false then.
template <typename Decide, typename Done>
bool PlayKeys(PlayedRig& played, KeyboardHands& hands, float budget, Decide decide, Done done) {
    for (int i = 0; i < static_cast<int>(budget * 60.0f); ++i) {
        if (i % PlayedRig::kStepsPerDecision == 0) {
            if (done()) return true;
            hands.Hold(decide());
        }
        played.Step();
    }
    return done();
}

/// The keyboard entry: full throttle straight up to 45 km/h, then a flick towards `side` (the arrow, the throttle
/// and the space bar held) until the body is 15 degrees sideways; false when either takes too long.
inline bool KeyboardEntry(PlayedRig& played, KeyboardHands& hands, float side) {
    HandlingRig& rig = played.Rig();
    if (!PlayKeys(played, hands, 20.0f, [] { return KeyChoice{0, true, false}; },
                  [&] { return rig.SpeedKmh() >= 45.0f; }))
        return false;
    const KeyChoice flick{side > 0.0f ? 1 : -1, true, true};
    return PlayKeys(played, hands, 1.5f, [&] { return flick; },
                    [&] { return played.HeldSlip(side) > 15.0f * kDegree; });
}

/// The keyboard player holding a drift towards `side` for `seconds`, one decision a tenth of a second; `watch`
/// sees the rig after every step.
template <typename Watch>
void KeyboardDrift(PlayedRig& played, KeyboardHands& hands, float side, float seconds, float radius,
                   const DriftKeyStyle& style, Watch watch) {
    HandlingRig& rig = played.Rig();
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
        if (i % PlayedRig::kStepsPerDecision == 0)
            hands.Hold(DriftKeys(side, played.HeldSlip(side), rig.YawRate(), rig.Dynamics().Speed(), radius, style));
        played.Step();
        watch();
    }
}

/// The styles a keyboard player may drive with; the figures are the best of them.
inline constexpr std::array<DriftKeyStyle, 12> kDriftKeyStyles{{{0.1f, 3.0f}, {0.1f, 6.0f}, {0.1f, 10.0f},
                                                                {0.2f, 3.0f}, {0.2f, 6.0f}, {0.2f, 10.0f},
                                                                {0.35f, 3.0f}, {0.35f, 6.0f}, {0.35f, 10.0f},
                                                                {0.5f, 3.0f}, {0.5f, 6.0f}, {0.5f, 10.0f}}};

struct KeyboardHoldResponse {
    float heldSeconds = 0.0f;         ///< (s) the longest unbroken stretch 20-40 degrees sideways after the entry
    float meanSlipDeg = kNotReached;  ///< (deg) over that stretch
    float meanRadiusM = kNotReached;  ///< (m) speed over yaw rate over that stretch: the circle it drove
    DriftKeyStyle style;              ///< the player's style that held it longest
    int stylesHolding5s = 0;          ///< how many of kDriftKeyStyles held it 5 s or more: how forgiving it is
};

/// A keyboard player holding a 20-40 degree drift on a 30 m circle for 15 s after the entry (KeyboardEntry): the
/// best of kDriftKeyStyles, and how many of them manage 5 s.
inline KeyboardHoldResponse KeyboardDriftHold(std::shared_ptr<const vehicle::CarTemplate> car,
                                              std::shared_ptr<const engine::InputMap> map, float radius = 30.0f) {
    KeyboardHoldResponse response;
    for (const DriftKeyStyle& style : kDriftKeyStyles) {
        PlayedRig played(car, map);
        KeyboardHands hands;
        if (!KeyboardEntry(played, hands, 1.0f)) continue;
        BandHold hold;
        float radiusSum = 0.0f, bestRadius = kNotReached;
        int samples = 0;
        KeyboardDrift(played, hands, 1.0f, 15.0f, radius, style, [&] {
            HandlingRig& rig = played.Rig();
            const float before = hold.Seconds();
            hold.Add(played.HeldSlip(1.0f));
            const float slip = played.HeldSlip(1.0f);
            const bool in = slip > 20.0f * kDegree && slip < 40.0f * kDegree;
            radiusSum = in ? radiusSum + rig.Dynamics().Speed() / std::max(std::fabs(rig.YawRate()), 1e-3f) : 0.0f;
            samples = in ? samples + 1 : 0;
            if (hold.Seconds() > before) bestRadius = radiusSum / static_cast<float>(samples);
        });
        if (hold.Seconds() >= 5.0f) ++response.stylesHolding5s;
        if (hold.Seconds() > response.heldSeconds) {
            response.heldSeconds = hold.Seconds();
            response.meanSlipDeg = hold.MeanSlipDeg();
            response.meanRadiusM = bestRadius;
            response.style = style;
        }
    }
    return response;
}

struct TransitionResponse {
    bool entered = false;              ///< the left drift came within 20-40 degrees for the player to switch
    float peakYawRate = kNotReached;   ///< (rad/s) the largest from the switch until 20 degrees the other way
    float overshootDeg = kNotReached;  ///< (deg) the largest body slip on the new side after the switch
    float newSideHeldSeconds = 0.0f;   ///< (s) the longest unbroken stretch 20-40 degrees on the new side
    bool spun = false;                 ///< beyond 90 degrees of body slip after the switch
};

/// A keyboard player in `style` holds a left-hand drift for 4 s (and on until it is 20-40 degrees sideways, at most
/// 4 s more), then swings it into a right-hand one: the arrow into the new bend with the throttle off until the body
/// is sideways the other way, then the drift keys on the new side for 8 s.
inline TransitionResponse KeyboardTransitionIn(std::shared_ptr<const vehicle::CarTemplate> car,
                                               std::shared_ptr<const engine::InputMap> map, const DriftKeyStyle& style,
                                               float radius = 30.0f) {
    TransitionResponse response;
    PlayedRig played(std::move(car), std::move(map));
    HandlingRig& rig = played.Rig();
    KeyboardHands hands;
    if (!KeyboardEntry(played, hands, -1.0f)) return response;
    KeyboardDrift(played, hands, -1.0f, 4.0f, radius, style, [] {});
    const auto inBand = [&] {
        const float slip = played.HeldSlip(-1.0f);
        return slip > 20.0f * kDegree && slip < 40.0f * kDegree;
    };
    // The player switches at the first decision the left drift is in the band, within 4 s more.
    for (int k = 0; k < 40 && !inBand(); ++k) KeyboardDrift(played, hands, -1.0f, 0.1f, radius, style, [] {});
    response.entered = inBand();
    if (!response.entered) return response;

    float peakYaw = 0.0f, peakSlip = 0.0f;
    bool swinging = true;
    BandHold hold;
    const auto watch = [&] {
        const float slip = played.HeldSlip(1.0f);
        if (swinging) peakYaw = std::max(peakYaw, std::fabs(rig.YawRate()));
        if (slip > 20.0f * kDegree) swinging = false;
        peakSlip = std::max(peakSlip, slip);
        response.spun = response.spun || std::fabs(rig.Dynamics().SlipAngle()) > 90.0f * kDegree;
        hold.Add(slip);
    };
    // The swing: at most 3 s for the body to come round.
    for (int i = 0; i < 3 * 60 && played.HeldSlip(1.0f) <= 0.0f; ++i) {
        if (i % PlayedRig::kStepsPerDecision == 0) hands.Hold({1, false, false});
        played.Step();
        watch();
    }
    KeyboardDrift(played, hands, 1.0f, 8.0f, radius, style, watch);
    response.peakYawRate = peakYaw;
    response.overshootDeg = peakSlip / kDegree;
    response.newSideHeldSeconds = hold.Seconds();
    return response;
}

struct BestTransition {
    TransitionResponse best;   ///< the style's run that held the new side longest without spinning
    DriftKeyStyle style;
    int stylesEntered = 0;     ///< of kDriftKeyStyles, how many held the left drift up to the switch
    int stylesSpun = 0;        ///< and how many of those spun in the swing
};

/// The transition in every one of kDriftKeyStyles (KeyboardTransitionIn); a run that spun counts only when all did.
inline BestTransition KeyboardTransition(std::shared_ptr<const vehicle::CarTemplate> car,
                                         std::shared_ptr<const engine::InputMap> map) {
    BestTransition result;
    bool haveBest = false;
    for (const DriftKeyStyle& style : kDriftKeyStyles) {
        const TransitionResponse run = KeyboardTransitionIn(car, map, style);
        if (!run.entered) continue;
        ++result.stylesEntered;
        if (run.spun) ++result.stylesSpun;
        const auto better = [](const TransitionResponse& a, const TransitionResponse& b) {
            if (a.spun != b.spun) return !a.spun;
            if (a.newSideHeldSeconds != b.newSideHeldSeconds) return a.newSideHeldSeconds > b.newSideHeldSeconds;
            return a.overshootDeg < b.overshootDeg;
        };
        if (!haveBest || better(run, result.best)) {
            result.best = run;
            result.style = style;
            haveBest = true;
        }
    }
    return result;
}

struct StillThumbResponse {
    float heldSeconds = 0.0f;     ///< (s) the best grid cell's longest stretch 20-40 degrees sideways
    float steer = kNotReached;    ///< the Steer axis the still stick gave there (-1..1)
    float throttle = kNotReached; ///< the Throttle axis the still trigger gave there (0..1)
    /// The car one second into that stretch: a drift that holds itself on still inputs
    std::optional<vehicle::VehicleState> settled;
};

/// A pad player on a right-hand drift: the trigger full on up to 45 km/h, then a flick (the stick full right and
/// the handbrake button) until the body is 15 degrees sideways, then the stick and the trigger held still for
/// 12 s. Searched over Steer -1..1 in tenths and Throttle 0.3..1 in twentieths on the axes, as finely as a thumb
/// rests (the stick and the trigger sit where their dead zones give those values), for the longest 20-40 degree
/// hold.
inline StillThumbResponse StillThumbDrift(std::shared_ptr<const vehicle::CarTemplate> car,
                                          std::shared_ptr<const engine::InputMap> map) {
    using engine::InputSimulator;
    using engine::PadAxis;
    const float steerDead = map->FindAxis("Steer") ? map->FindAxis("Steer")->deadZone : 0.0f;
    const float throttleDead = map->FindAxis("Throttle") ? map->FindAxis("Throttle")->deadZone : 0.0f;
    // Where the thumb puts the stick (or the trigger) for an axis value, past the dead zone.
    const auto position = [](float value, float dead) {
        return value == 0.0f ? 0.0f : std::copysign(dead + std::fabs(value) * (1.0f - dead), value);
    };
    StillThumbResponse response;
    for (int s = -10; s <= 10; ++s) {
        for (int t = 6; t <= 20; ++t) {
            const float steer = 0.1f * static_cast<float>(s), throttle = 0.05f * static_cast<float>(t);
            PlayedRig played(car, map);
            HandlingRig& rig = played.Rig();
            InputSimulator::PadAxisMove(0, PadAxis::RightTrigger, 1.0f);
            for (int i = 0; i < 20 * 60 && rig.SpeedKmh() < 45.0f; ++i) played.Step();
            InputSimulator::PadAxisMove(0, PadAxis::LeftX, 1.0f);
            InputSimulator::PadButtonDown(0, engine::PadButton::X);
            for (int i = 0; i < 90 && played.HeldSlip(1.0f) < 15.0f * kDegree; ++i) played.Step();
            InputSimulator::PadButtonUp(0, engine::PadButton::X);
            if (played.HeldSlip(1.0f) < 15.0f * kDegree) continue;
            InputSimulator::PadAxisMove(0, PadAxis::LeftX, position(steer, steerDead));
            InputSimulator::PadAxisMove(0, PadAxis::RightTrigger, position(throttle, throttleDead));
            BandHold hold;
            std::optional<vehicle::VehicleState> settled;
            for (int i = 0; i < 12 * 60; ++i) {
                played.Step();
                const float before = hold.Seconds();
                hold.Add(played.HeldSlip(1.0f));
                if (!settled && before < 1.0f && hold.Seconds() >= 1.0f) settled = rig.Car().CaptureState();
            }
            if (hold.Seconds() > response.heldSeconds) {
                response.heldSeconds = hold.Seconds();
                response.steer = rig.Car().inputs.steer;
                response.throttle = rig.Car().inputs.throttle;
                response.settled = settled;
            }
        }
    }
    return response;
}

struct ThrottleMapResponse {
    static constexpr int kSteps = 9;             ///< throttle 0.2, 0.3 .. 1.0
    std::array<float, kSteps> slipDeg{};         ///< (deg) mean body slip of the last second at each throttle
    float largestStepDeg = kNotReached;          ///< (deg) the largest change between neighbouring throttles
    float spanDeg = kNotReached;                 ///< (deg) slip at 1.0 less slip at 0.2
    bool monotonic = false;                      ///< the slip never falls as the throttle rises
    float captureSteer = kNotReached;            ///< the steer input held through every run
    std::array<float, 2> donutSlipDeg{kNotReached, kNotReached};     ///< (deg) at throttle 0.6 and 1.0, full lock
    std::array<float, 2> donutYawRate{kNotReached, kNotReached};     ///< (rad/s) the same
};

/// (deg, rad/s) mean body slip on the drift's side and yaw rate over the last second of `seconds` from `start` on a
/// fresh rig (its car put into the captured state), holding `inputs`.
inline std::pair<float, float> HoldFrom(std::shared_ptr<const vehicle::CarTemplate> car,
                                        const vehicle::VehicleState& start, vehicle::VehicleInputs inputs,
                                        float seconds = 3.0f) {
    HandlingRig rig(std::move(car));
    rig.Car().counterSteerAssist = true;
    rig.Car().RestoreState(start);
    float slip = 0.0f, yaw = 0.0f;
    const int steps = static_cast<int>(seconds * 60.0f);
    for (int i = 0; i < steps; ++i) {
        rig.Step(inputs);
        if (i < steps - 60) continue;
        slip += -rig.Dynamics().SlipAngle();
        yaw += rig.YawRate();
    }
    return {slip / 60.0f / kDegree, yaw / 60.0f};
}

/// The drift's answer to the throttle from one state: the still thumb's best drift (StillThumbDrift), a slide that
/// holds itself on a still stick and trigger, taken one second into its 20-40 degree stretch; then from it, each on
/// a fresh rig, the same steer with the throttle 0.2 to 1.0 for 3 s each, and two donuts (full lock into the bend) at
/// throttle 0.6 and 1.0. A state the player's controller is still steering (a held drift mid-correction) would show
/// the correction's end rather than the throttle's answer.
inline ThrottleMapResponse ThrottleMap(std::shared_ptr<const vehicle::CarTemplate> car, const StillThumbResponse& thumb) {
    ThrottleMapResponse response;
    const std::optional<vehicle::VehicleState>& captured = thumb.settled;
    const float steer = thumb.steer;
    if (!captured) return response;
    response.captureSteer = steer;
    for (int i = 0; i < ThrottleMapResponse::kSteps; ++i)
        response.slipDeg[static_cast<std::size_t>(i)] =
            HoldFrom(car, *captured, {steer, 0.2f + 0.1f * static_cast<float>(i), 0.0f, 0.0f}).first;
    response.largestStepDeg = 0.0f;
    response.monotonic = true;
    for (std::size_t i = 1; i < response.slipDeg.size(); ++i) {
        const float step = response.slipDeg[i] - response.slipDeg[i - 1];
        response.largestStepDeg = std::max(response.largestStepDeg, std::fabs(step));
        response.monotonic = response.monotonic && step >= 0.0f;
    }
    response.spanDeg = response.slipDeg.back() - response.slipDeg.front();
    for (std::size_t i = 0; i < 2; ++i) {
        const auto [slip, yaw] = HoldFrom(car, *captured, {1.0f, i == 0 ? 0.6f : 1.0f, 0.0f, 0.0f});
        response.donutSlipDeg[i] = slip;
        response.donutYawRate[i] = yaw;
    }
    return response;
}

struct HandsOffResponse {
    float slipAtReleaseDeg = kNotReached;  ///< (deg) body slip when the wheel was let go
    float peakSlipDeg = kNotReached;       ///< (deg) the largest after letting go
    float secondsToTen = kNotReached;      ///< (s) until the body slip is below 10 degrees; NaN: not within the window
};

/// A flick at 0.6 throttle from 50 km/h on the car's inputs, assist on: the wheel full left and the handbrake until
/// the body is 20 degrees sideways (within 1.5 s), then hands off the wheel and the handbrake with the throttle still
/// at 0.6 for `window` seconds.
inline HandsOffResponse HandsOffAfterFlick(std::shared_ptr<const vehicle::CarTemplate> car, float window = 6.0f) {
    HandlingRig rig(std::move(car));
    rig.Car().counterSteerAssist = true;
    HandsOffResponse response;
    const auto slip = [&] { return std::fabs(rig.Dynamics().SlipAngle()); };
    if (!rig.CruiseAt(50.0f, 1.0f)) return response;
    for (int i = 0; i < 90 && slip() < 20.0f * kDegree; ++i) rig.Step({-1.0f, 0.6f, 0.0f, 1.0f});
    if (slip() < 20.0f * kDegree) return response;
    response.slipAtReleaseDeg = slip() / kDegree;
    float peak = 0.0f;
    for (int i = 0; i < static_cast<int>(window * 60.0f); ++i) {
        rig.Step({0.0f, 0.6f, 0.0f, 0.0f});
        peak = std::max(peak, slip());
        if (std::isnan(response.secondsToTen) && slip() < 10.0f * kDegree)
            response.secondsToTen = static_cast<float>(i + 1) * HandlingRig::kStep;
    }
    response.peakSlipDeg = peak / kDegree;
    return response;
}

}  // namespace vehicle_testing
