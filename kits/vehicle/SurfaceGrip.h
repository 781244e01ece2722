#pragma once
// How much of a tyre's grip the ground under it allows: the surface friction of the static collider the wheel
// stands on, against the friction of a dry road. A wet road (less friction) shares out less grip; nothing grips
// better than dry tarmac, and bodies (a prop, another car) count as dry.

namespace vehicle {

/// Surface friction of dry tarmac: the colliders' default, so an untouched road keeps the tyres' full grip.
inline constexpr float kDryRoadFriction = 0.6f;

/// 0..1 share of the tyre's friction on a surface of that friction.
constexpr float SurfaceGripShare(float surfaceFriction) {
    if (!(surfaceFriction > 0.0f)) return 0.0f;
    return surfaceFriction >= kDryRoadFriction ? 1.0f : surfaceFriction / kDryRoadFriction;
}

}  // namespace vehicle
