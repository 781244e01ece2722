#pragma once
// The unit constants and conversions of the game, defined once: angles (radians inside, degrees in data and
// on screen), full turns, speeds (m/s inside, km/h in data and on screen) and engine speed (rpm).

namespace engine {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kTwoPi = 2.0f * kPi;                 ///< one full turn (rad)
inline constexpr float kDegreesToRadians = kPi / 180.0f;    ///< (rad/deg)
inline constexpr float kRadiansToDegrees = 180.0f / kPi;    ///< (deg/rad)
inline constexpr float kKmhPerMetrePerSecond = 3.6f;        ///< 1 m/s is 3.6 km/h
inline constexpr float kRpmPerRadianPerSecond = 60.0f / kTwoPi;

/// Degrees to radians.
constexpr float Radians(float degrees) { return degrees * kDegreesToRadians; }
/// Radians to degrees.
constexpr float Degrees(float radians) { return radians * kRadiansToDegrees; }
/// km/h to m/s.
constexpr float MetresPerSecond(float kmh) { return kmh / kKmhPerMetrePerSecond; }
/// m/s to km/h.
constexpr float Kmh(float metresPerSecond) { return metresPerSecond * kKmhPerMetrePerSecond; }

}  // namespace engine
