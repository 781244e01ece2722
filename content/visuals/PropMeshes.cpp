/*
 * Builds low-poly props by stacking boxes, cylinders, cones, discs and quads in a local
 * MeshBuilder and returning what Build() makes of it. The functions share no mutable state, so
 * call order is free and equal arguments repeat the same geometry. Sizes are first raised to a
 * small minimum, since callers may pass anything. Paint() stays in force for every part added
 * after it, so moving a part across such a call changes whether the material colour tints it.
 * Parts laid on a surface stand a few millimetres or centimetres off it, because coplanar faces
 * would flicker.
 */
#include "content/visuals/PropMeshes.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Units.h"
#include "engine/render/MeshBuilder.h"

namespace content {
namespace {

using engine::Color;
using engine::Mesh;
using engine::MeshBuilder;
using engine::Quat;
using engine::kRight;
using engine::kUp;
using engine::Vec3;

constexpr Color kGlass{0.04f, 0.06f, 0.08f, 1.0f};
constexpr Color kTrim{0.1f, 0.1f, 0.11f, 1.0f};
constexpr Color kHeadLamp{1.0f, 0.96f, 0.82f, 1.0f};
constexpr Color kTailLamp{0.75f, 0.02f, 0.02f, 1.0f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kMetal{0.32f, 0.33f, 0.35f, 1.0f};

Color Scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

/// A box given by its two opposite corners.
void AddSpan(MeshBuilder& builder, Vec3 lo, Vec3 hi, Color color) {
    // The abs lets the corners come in either order on each axis; the left-hand strips of CarBody
    // pass x from -inner out to -h.x, which runs backwards.
    builder.AddBox((lo + hi) * 0.5f, glm::abs(hi - lo) * 0.5f, color);
}

// Mixes the bits so that consecutive inputs give unrelated results; the unsigned products wrap by
// design.
std::uint32_t Hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

}  // namespace

std::shared_ptr<Mesh> PropMeshes::CarBody(const CarBodyShape& shape) {
    const Vec3 h = glm::max(shape.halfExtents, Vec3(0.05f));
    const float r = std::max(shape.wheelRadius, 0.0f);
    const float clearance = std::max(shape.archClearance, 0.0f);
    MeshBuilder builder;
    builder.Paint(1.0f);

    // The middle of the body runs full height between the wheels; the outer strips are cut above each wheel.
    float inner = h.x;
    // The wheel nearest the middle decides: x = 0.8, width 0.225 and clearance 0.1 leave 0.8 -
    // 0.1125 - 0.05 = 0.6375.
    for (const Vec3& wheel : shape.wheelCentres)
        inner = std::min(inner, std::abs(wheel.x) - shape.wheelWidth * 0.5f - clearance * 0.5f);
    // Keeps a middle block of at least 30% of the width, however far in the wheels sit. Without
    // wheels inner stays h.x, and this one block is the whole lower body.
    inner = std::clamp(inner, h.x * 0.3f, h.x);
    AddSpan(builder, {-inner, -h.y, -h.z}, {inner, h.y, h.z}, kWhite);
    if (inner < h.x) {
        for (const float side : {-1.0f, 1.0f}) {
            struct Arch {
                float from, to, top;
            };
            std::vector<Arch> arches;
            for (const Vec3& wheel : shape.wheelCentres) {
                // Takes only the wheels of this side; a wheel at exactly x = 0 counts as right.
                if ((wheel.x < 0.0f) != (side < 0.0f)) continue;
                arches.push_back({std::max(wheel.z - r - clearance, -h.z), std::min(wheel.z + r + clearance, h.z),
                                  std::clamp(wheel.y + r + clearance, -h.y, h.y)});
            }
            // The sweep below only moves forward, so it needs the arches from rear to front,
            // whatever order the wheels came in.
            std::sort(arches.begin(), arches.end(), [](const Arch& a, const Arch& b) { return a.from < b.from; });
            const float x0 = side * inner;
            const float x1 = side * h.x;
            // z is how far the strip is finished. With h.z = 2.2, wheels at z = -1.3 and 1.3,
            // radius 0.33 and clearance 0.1, it makes full-height blocks from -2.2 to -1.73, -0.87
            // to 0.87 and 1.73 to 2.2, with a lid over each gap.
            float z = -h.z;
            for (const Arch& arch : arches) {
                if (arch.from > z) AddSpan(builder, {x0, -h.y, z}, {x1, h.y, arch.from}, kWhite);
                // Where two arches overlap, the second lid starts at the end of the first instead
                // of doubling it. An arch reaching the top of the body gets no lid at all.
                const float from = std::max(arch.from, z);
                if (arch.to > from && arch.top < h.y) AddSpan(builder, {x0, arch.top, from}, {x1, h.y, arch.to}, kWhite);
                z = std::max(z, arch.to);
            }
            if (z < h.z) AddSpan(builder, {x0, -h.y, z}, {x1, h.y, h.z}, kWhite);
        }
    }

    // Cabin of the size the vehicle kit gives its cabin collider: glass all round, a painted roof on it.
    const float cabinHalfHeight = 0.55f * h.y;
    // The centre lies one cabin half height above the body's top, so the glass starts exactly
    // there: h.y = 0.45 gives a cabin from 0.45 to 0.945.
    const Vec3 cabinCentre{0.0f, h.y + cabinHalfHeight, -0.1f * h.z};
    builder.Paint(0.0f).AddTaperedBox(cabinCentre, {0.85f * h.x, 0.5f * h.z}, {0.72f * h.x, 0.32f * h.z},
                                      cabinHalfHeight, kGlass);
    builder.Paint(1.0f).AddTaperedBox(cabinCentre + Vec3(0.0f, cabinHalfHeight + 0.02f, 0.0f),
                                      {0.74f * h.x, 0.34f * h.z}, {0.7f * h.x, 0.3f * h.z}, 0.035f, kWhite);
    for (const float side : {-1.0f, 1.0f})
        builder.AddBox({side * (0.86f * h.x + 0.08f), h.y + 0.25f * h.y, 0.32f * h.z}, {0.06f, 0.04f, 0.08f},
                       kWhite);

    // Black bumpers and the lamps, which keep their own colours whatever the paint.
    builder.Paint(0.0f);
    // Each bumper sinks 2 cm into the body and stands out 12 cm, so no gap shows between them.
    for (const float end : {-1.0f, 1.0f})
        builder.AddBox({0.0f, -0.55f * h.y, end * (h.z + 0.05f)}, {0.97f * h.x, 0.22f * h.y, 0.07f}, kTrim);
    for (const float side : {-1.0f, 1.0f}) {
        builder.AddBox({side * 0.62f * h.x, 0.35f * h.y, h.z + 0.01f}, {0.22f * h.x, 0.12f * h.y, 0.02f}, kHeadLamp);
        builder.AddBox({side * 0.65f * h.x, 0.4f * h.y, -h.z - 0.01f}, {0.2f * h.x, 0.1f * h.y, 0.02f}, kTailLamp);
    }
    return builder.Build();
}

std::shared_ptr<Mesh> PropMeshes::Wheel(const WheelShape& shape) {
    const float radius = std::max(shape.radius, 0.02f);
    const float width = std::max(shape.width, 0.01f);
    // Held below the tyre radius so a ring of sidewall stays visible; a 0.33 tyre allows rims from
    // 0.099 to 0.32.
    const float rim = std::clamp(shape.rimRadius, radius * 0.3f, radius * 0.97f);
    const int segments = 28;
    MeshBuilder builder;
    builder.Paint(0.0f).AddCylinder(Vec3(0.0f), kRight, radius, width, segments, shape.tyreColor);

    const Color barrel = Scaled(shape.rimColor, 0.25f);
    for (const float side : {-1.0f, 1.0f}) {
        const Vec3 out{side, 0.0f, 0.0f};
        const Vec3 face = out * (width * 0.5f);
        // Zero and negative counts give the solid disc; 1 and 2 are raised to 3 spokes further
        // down.
        if (shape.spokeCount <= 0) {
            builder.AddDisc(face + out * 0.003f, out, 0.0f, rim, segments, shape.rimColor);
        } else {
            // Dark barrel behind the spokes, the rim lip round them, spokes and hub in front.
            builder.AddDisc(face + out * 0.002f, out, 0.0f, rim * 0.86f, segments, barrel);
            builder.AddDisc(face + out * 0.004f, out, rim * 0.86f, rim, segments, shape.rimColor);
            const int spokes = std::clamp(shape.spokeCount, 3, 24);
            // A spoke runs from 0.18 to 0.88 of the rim radius, so the hub (0.22) hides its inner
            // end and the outer end reaches over the lip, which starts at 0.86. Change these
            // fractions together.
            const float length = rim * 0.7f;
            for (int i = 0; i < spokes; ++i) {
                const float angle = engine::kTwoPi * static_cast<float>(i) / static_cast<float>(spokes);
                // The same turn places the box and tilts it, keeping its long side radial. Both
                // faces turn about kRight, so their spokes line up through the wheel.
                const Quat turn = glm::angleAxis(angle, kRight);
                const Vec3 middle = face + out * 0.01f + turn * Vec3(0.0f, rim * 0.18f + length * 0.5f, 0.0f);
                builder.AddBox(middle, {0.008f, length * 0.5f, std::max(rim * 0.06f, 0.008f)}, shape.rimColor, turn);
            }
            builder.AddCylinder(face + out * 0.015f, out, rim * 0.22f, 0.03f, 16, shape.rimColor);
        }
    }
    return builder.Build();
}

std::shared_ptr<Mesh> PropMeshes::StreetLight(float height, float armLength) {
    // StreetLightLampPosition applies the same minimums; if they differ, the lamp leaves its
    // housing on very small posts.
    height = std::max(height, 1.0f);
    armLength = std::max(armLength, 0.2f);
    MeshBuilder builder;
    builder.Paint(1.0f);
    builder.AddCylinder({0.0f, 0.25f, 0.0f}, kUp, 0.16f, 0.5f, 12, kMetal);
    builder.AddCylinder({0.0f, height * 0.5f, 0.0f}, kUp, 0.08f, height, 12, kMetal);
    builder.AddBox({0.0f, height - 0.12f, armLength * 0.5f}, {0.045f, 0.045f, armLength * 0.5f}, kMetal);
    builder.AddTaperedBox({0.0f, height - 0.16f, armLength}, {0.18f, 0.34f}, {0.11f, 0.24f}, 0.08f, kMetal);
    return builder.Build();
}

std::shared_ptr<Mesh> PropMeshes::StreetLightLamp() {
    // A mesh of its own, so that the lamp can have a material, and with it an emission, apart from
    // the pole's.
    return MeshBuilder().Paint(0.0f).AddBox(Vec3(0.0f), {0.14f, 0.015f, 0.28f}, kWhite).Build();
}

Vec3 PropMeshes::StreetLightLampPosition(float height, float armLength) {
    // At height 8 the lamp's centre is at 7.75, just under the housing's bottom at 7.76, so its
    // lower face shows.
    return {0.0f, std::max(height, 1.0f) - 0.25f, std::max(armLength, 0.2f)};
}

std::shared_ptr<Mesh> PropMeshes::Building(Vec3 size, Color wallColor, std::uint32_t seed) {
    size = glm::max(size, Vec3(1.0f));
    const Vec3 half = size * 0.5f;
    MeshBuilder builder;
    builder.Paint(1.0f).AddBox({0.0f, half.y, 0.0f}, half, wallColor);
    builder.Paint(0.0f).AddBox({0.0f, size.y, 0.0f}, {half.x + 0.15f, 0.2f, half.z + 0.15f}, kTrim);

    constexpr float kFloor = 3.2f;
    constexpr float kBay = 3.0f;
    const Color lit{0.95f, 0.8f, 0.5f, 1.0f};
    // The metre taken off leaves room under the roof ledge: a 10 m block gets (10 - 1) / 3.2 = 2
    // floors, with windows centred at 1.8 and 5.0 m.
    const int floors = std::max(1, static_cast<int>((size.y - 1.0f) / kFloor));
    // The counter runs on through all four walls, so they differ from each other. Neighbouring
    // seeds start 7919 apart, so their window sequences do not overlap until a building has that
    // many windows.
    std::uint32_t window = seed * 7919u;
    for (const Vec3 n : {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)}) {
        const Vec3 along = glm::cross(kUp, n);  // cross(along, up) == n keeps the windows facing out
        const float wallWidth = std::abs(n.x) > 0.5f ? size.z : size.x;
        const float wallDepth = std::abs(n.x) > 0.5f ? half.x : half.z;
        // Rounding down makes bays wider rather than narrower than 3 m: a 10 m wall gets 3 bays of
        // 3.33 m, centred at -3.33, 0 and 3.33.
        const int bays = std::max(1, static_cast<int>(wallWidth / kBay));
        for (int f = 0; f < floors; ++f) {
            for (int b = 0; b < bays; ++b) {
                const float x = (static_cast<float>(b) + 0.5f) * wallWidth / static_cast<float>(bays) - wallWidth * 0.5f;
                const Vec3 c = n * (wallDepth + 0.02f) + along * x + kUp * (1.8f + kFloor * static_cast<float>(f));
                const Vec3 u = along * 0.7f;
                const Vec3 v = kUp * 0.8f;
                // About one window in five is lit, and the same seed and size light the same ones.
                const bool on = Hash(++window) % 5u == 0u;
                builder.AddQuad(c - u - v, c + u - v, c + u + v, c - u + v, on ? lit : kGlass);
            }
        }
    }
    return builder.Build();
}

std::shared_ptr<Mesh> PropMeshes::Cone() {
    constexpr float kBase = 0.15f;
    constexpr float kTop = 0.025f;
    constexpr float kHeight = 0.68f;
    constexpr float kFoot = 0.03f;
    // Radius of the orange cone at height y above its foot, so the white band follows the slope:
    // about 0.099 at 0.28 and 0.073 at 0.42, plus 4 mm to stay outside it. The band's height of
    // 0.14 must remain the difference of those two heights.
    const auto radiusAt = [](float y) { return kBase + (kTop - kBase) * (y / kHeight); };
    MeshBuilder builder;
    builder.Paint(0.0f).AddBox({0.0f, kFoot * 0.5f, 0.0f}, {0.2f, kFoot * 0.5f, 0.2f}, {0.04f, 0.04f, 0.04f, 1});
    builder.Paint(1.0f).AddCone({0.0f, kFoot, 0.0f}, kUp, kBase, kTop, kHeight, 20, {1.0f, 0.32f, 0.0f, 1.0f});
    builder.Paint(0.0f).AddCone({0.0f, kFoot + 0.28f, 0.0f}, kUp, radiusAt(0.28f) + 0.004f, radiusAt(0.42f) + 0.004f,
                                0.14f, 20, {0.95f, 0.95f, 0.95f, 1.0f});
    return builder.Build();
}

std::shared_ptr<Mesh> PropMeshes::Barrel() {
    const Color drum{0.08f, 0.25f, 0.55f, 1.0f};
    MeshBuilder builder;
    builder.Paint(1.0f).AddCylinder({0.0f, 0.45f, 0.0f}, kUp, 0.29f, 0.9f, 20, drum);
    // The rings stand 1 cm out from the drum's side.
    for (const float y : {0.3f, 0.6f}) builder.AddCylinder({0.0f, y, 0.0f}, kUp, 0.3f, 0.035f, 20, Scaled(drum, 0.8f));
    builder.AddDisc({0.0f, 0.901f, 0.0f}, kUp, 0.22f, 0.27f, 20, Scaled(drum, 0.7f));
    return builder.Build();
}

std::shared_ptr<Mesh> PropMeshes::Crate(float size) {
    size = std::max(size, 0.1f);
    const float half = size * 0.5f;
    const float t = size * 0.08f;
    // Puts the outer faces of the frame 5 mm outside the planks: for size 1, t is 0.08 and edge
    // 0.465, so a beam spans 0.425 to 0.505.
    const float edge = half - t * 0.5f + 0.005f;
    const Color wood{0.55f, 0.38f, 0.2f, 1.0f};
    const Color frame = Scaled(wood, 0.7f);
    MeshBuilder builder;
    builder.Paint(1.0f).AddBox({0.0f, half, 0.0f}, Vec3(half), wood);
    // The four sign pairs, with one beam along each axis, give the crate's twelve edges.
    for (const float a : {-1.0f, 1.0f}) {
        for (const float b : {-1.0f, 1.0f}) {
            builder.AddBox({0.0f, half + a * edge, b * edge}, {half + 0.005f, t * 0.5f, t * 0.5f}, frame);
            builder.AddBox({a * edge, half, b * edge}, {t * 0.5f, half + 0.005f, t * 0.5f}, frame);
            builder.AddBox({a * edge, half + b * edge, 0.0f}, {t * 0.5f, t * 0.5f, half + 0.005f}, frame);
        }
    }
    return builder.Build();
}

}  // namespace content
