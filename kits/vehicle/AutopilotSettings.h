#pragma once
// How the autopilot drives: where it looks, how it plans its speed, when and how it drifts, and how it gets itself
// out of trouble. The game's values are the asset "Autopilot" (resources/Autopilot.json); the defaults here are
// what a value that is missing or wrong in that file falls back to. Slip angles are the car body's.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Resources.h"

namespace vehicle {

struct AutopilotSettings : engine::Asset {
    static constexpr std::string_view kAssetType = "AutopilotSettings";

    /// Pure pursuit of a point on the line ahead.
    struct Steering {
        float projectWindow = 40.0f;     ///< (m) either side of its last place on the line, where the car is looked for
        float lookAheadBase = 4.0f;      ///< (m) how far ahead the pursued point lies at a standstill
        float lookAheadPerSpeed = 0.4f;  ///< (s) added to it per m/s
        float lookAheadMin = 5.0f;       ///< (m)
        float lookAheadMax = 25.0f;      ///< (m)
        float pathPursuitSpeed = 2.0f;   ///< (m/s) above it the car is steered from where it goes, not where it points
    } steering;

    /// The line's speeds ahead, and the pedals that keep to them.
    struct Speed {
        float braking = 4.5f;            ///< (m/s²) what it plans to brake with before a slower stretch
        float planAhead = 0.25f;         ///< (s) the pedals take about this long to bite, so the plan starts there
        float readStep = 3.0f;           ///< (m) between the line's speeds read ahead
        float readBeyond = 4.0f;         ///< (m) read past the distance it would take to brake to a stop
        float stopBeforeEnd = 1.0f;      ///< (m) before the end of an open line, where it wants to stand
        float cruiseThrottle = 0.3f;     ///< (0..1) throttle at the planned speed
        float throttlePerSpeed = 0.35f;  ///< (1/(m/s)) more throttle per m/s below the planned speed
        float brakeAbove = 0.3f;         ///< (m/s) over the planned speed before it brakes
        float brakePerSpeed = 0.8f;      ///< (1/(m/s)) brake per m/s beyond that
    } speed;

    /// When a bend is worth a slide, and what counts as grip.
    struct Drift {
        float minSpeedKmh = 40.0f;      ///< (km/h) a slower car, or a slower bend, takes the bend on grip
        float bendRadius = 60.0f;       ///< (m) bends tighter than this are worth a drift
        float straightRadius = 110.0f;  ///< (m) a drift ends once the line ahead is straighter than this
        float speedShare = 0.9f;        ///< (0..1) of the line's speed, kept through a bend taken sideways
        float bendAheadTime = 0.55f;    ///< (s) how far ahead, per m/s, the coming bend and its speed are read
        float bendAheadMin = 6.0f;      ///< (m) the least distance ahead the coming bend is read at
        float bendHereAhead = 2.0f;     ///< (m) ahead of the car, where the bend it is in is read
        float entryOverspeed = 2.0f;    ///< (m/s) at most this far over the planned speed, a drift may start
        float entryMaxSlip = 0.15f;     ///< (rad) a drift starts only from a car sliding less than this
        float gripSlip = 0.12f;         ///< (rad) below it the car is on grip; above it, on grip, the throttle eases
        float slideThrottleCut = 4.0f;  ///< (1/rad) throttle taken off per radian of an unplanned slide beyond gripSlip
        float cooldown = 0.6f;          ///< (s) back on grip before another drift may start
        float spinSlip = 1.25f;         ///< (rad) close to a spin: the throttle lifts and the drift is left
    } drift;

    /// The way in: steer into the bend and snatch the handbrake until the tail comes round.
    struct Flick {
        float steerShare = 0.7f;  ///< (0..1) of full lock, into the bend
        float endSlip = 0.22f;    ///< (rad) the slide that ends the flick
        float maxTime = 0.45f;    ///< (s)
    } flick;

    /// Through the bend: the throttle holds the slide at the angle wanted.
    struct Hold {
        float angle = 0.42f;              ///< (rad) slip angle held through a drift
        float anglePerOverspeed = 0.04f;  ///< (rad/(m/s)) wider per m/s too fast for the bend, which scrubs speed off
        float maxAngle = 0.8f;            ///< (rad) the widest slide it aims for
        float throttle = 0.35f;           ///< (0..1) throttle at the wanted angle
        float throttlePerAngle = 0.8f;    ///< (1/rad) more throttle per radian too shallow
        float throttlePerGrowth = 0.6f;   ///< (s/rad) less throttle per rad/s the slide grows, as it answers late
        float trimPerSpeed = 0.35f;       ///< (1/(m/s)) throttle trimmed per m/s off the planned speed
        float trimMaxCut = 1.0f;          ///< (0..1) the most throttle the speed trim takes off
        float trimMaxAdd = 0.25f;         ///< (0..1) the most throttle the speed trim adds
        float liftBeyond = 0.25f;         ///< (rad) this far past the wanted angle the throttle is off
        /// (rad of wheel per rad of slip) the steering into the bend for a slide coming in short of the wanted angle,
        /// out of it for one running past: a spinning rear answers the steering sooner than the throttle
        float steerPerAngle = 0.0f;
        float slipLookAhead = 0.0f;       ///< (s) the slide's growth this far ahead counts as slip already there
        float noSlideTime = 0.4f;         ///< (s) after which a slide that never came is given up
        float noSlideAngle = 0.1f;        ///< (rad) a slide shallower than this has not come
        float maxSlip = 1.0f;             ///< (rad) a deeper slide is brought back
        float wrongSlip = 0.1f;           ///< (rad) a slide this far the wrong way is brought back
        float minSpeedShare = 0.7f;       ///< (0..1) of drift.minSpeedKmh, below which the slide is brought back
        float maxTime = 8.0f;             ///< (s)
    } hold;

    /// The way out: a calm return to grip.
    struct Exit {
        float liftSlip = 0.35f;        ///< (rad) above it the throttle is off
        float throttle = 0.25f;        ///< (0..1) the most throttle on the way out
        float maxTime = 2.0f;          ///< (s)
        float regripThrottle = 0.35f;  ///< (0..1) the most throttle just back on grip, rising to full over regripTime
        float regripTime = 1.2f;       ///< (s) the rear bites again, so the throttle comes back gently
    } exit;

    /// Spins, rolling backwards, sliding off the line, walls and the end of an open line.
    struct Recovery {
        float turnRoundSpeed = 6.0f;     ///< (m/s) below it, facing away from the line, it turns round on full lock
        float turnRoundBearing = 1.6f;   ///< (rad) the pursued point this far off the nose is behind the car
        float turnRoundThrottle = 0.5f;  ///< (0..1) the most throttle while turning round
        float rollBackSlip = 1.9f;       ///< (rad) a slip this deep is rolling backwards: it drives forwards instead
        float rollBackThrottle = 0.6f;   ///< (0..1) until the car stops
        float offPathBearing = 1.6f;     ///< (rad) the pursued point this far off the path: it scrubs speed off first
        float offPathBrake = 0.6f;       ///< (0..1)
        float stuckSpeed = 1.0f;         ///< (m/s) below it, with the throttle trying, the car counts as stuck
        float stuckThrottle = 0.3f;      ///< (0..1) the throttle that counts as trying
        float stuckTime = 1.0f;          ///< (s) stuck this long, it backs away with the wheels turned
        float reverseTime = 1.5f;        ///< (s) spent backing away
        float reverseBrake = 0.7f;       ///< (0..1) the brake pedal, which reverses a car at a stop
        float parkPlannedSpeed = 0.5f;   ///< (m/s) planned this slow at a crawl, it parks on the handbrake
        float parkSpeed = 2.0f;          ///< (m/s) the crawl
    } recovery;

    /// The settings in resources/<name>.json. Every value is checked: one that is missing, of the wrong type or out
    /// of its range keeps its default here, reported once in a warning that names the file and the field. A file
    /// that is missing or unreadable gives every default (Resources says why).
    static std::shared_ptr<const AutopilotSettings> Load(std::string_view name = "Autopilot");

    /// Reads every value it can; what is wrong with the others is kept for Load to report, with the file's name.
    static std::shared_ptr<AutopilotSettings> FromJson(const nlohmann::json& json);

private:
    std::vector<std::string> problems;  // one line per value that kept its default
    mutable bool reported = false;      // the problems went to the log (Load runs on the main thread)
};

}  // namespace vehicle
