#pragma once
// Decides the drifting-now flag from the body's slip angle, its speed and how many wheels touch the ground, with
// hysteresis so the flag neither flickers at the threshold nor drops while a slide swaps from one side to the other.

namespace vehicle {

struct DriftThresholds {
    float enterSlip = 0.2f;        ///< (rad) |slip| that starts a drift, about 11.5 degrees
    float exitSlip = 0.12f;        ///< (rad) |slip| below which a drift ends (after the grace time)
    float maxSlip = 1.5708f;       ///< (rad) beyond a right angle the car is spinning or rolling backwards
    float enterSpeed = 10.0f;      ///< (m/s) a slide slower than this is not a drift
    float exitSpeed = 8.0f;        ///< (m/s) a drift ends below this
    int minWheelsOnGround = 2;
    float graceSeconds = 0.25f;    ///< (s) how long a drift survives with the exit condition met (side swaps)

    /// Thresholds around a car's own drift angle (degrees), the exit at 60 % of it.
    static DriftThresholds ForSlipAngleDegrees(float driftSlipAngleDegrees);
};

class DriftDetector {
public:
    DriftThresholds thresholds;

    /// The instantaneous rule, without memory: would a car in this state start a drift?
    static bool StartsDrift(const DriftThresholds& t, float slipAngle, float speed, int wheelsOnGround);
    /// Whether a drift in progress is still held by this state (the looser exit limits).
    static bool HoldsDrift(const DriftThresholds& t, float slipAngle, float speed, int wheelsOnGround);

    /// Feeds one fixed step; returns the flag. slipAngle in rad (sign ignored), speed in m/s, dt in s.
    bool Update(float slipAngle, float speed, int wheelsOnGround, float dt);
    bool Drifting() const { return drifting; }
    void Reset();

    /// What a replay keyframe restores.
    struct Snapshot {
        bool drifting = false;
        float failingFor = 0.0f;
    };
    Snapshot Save() const { return {drifting, failingFor}; }
    void Restore(const Snapshot& snapshot) {
        drifting = snapshot.drifting;
        failingFor = snapshot.failingFor;
    }

private:
    bool drifting = false;
    float failingFor = 0.0f;  // (s) the exit condition has held this long
};

}  // namespace vehicle
