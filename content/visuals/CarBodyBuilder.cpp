#include "content/visuals/CarBodyBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Color.h"
#include "engine/render/MeshBuilder.h"

// Sections: the outline at one station · the rows of the loft · what each patch of skin is · the loft itself ·
// lenses on the skin · fittings (mirrors, wing, rack)

namespace content {
namespace {

using engine::Color;
using engine::Mesh;
using engine::MeshVertex;
using engine::Vec2;
using engine::Vec3;
using vehicle::BodyStyle;

constexpr Color kPaint{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kTrim{0.05f, 0.05f, 0.055f, 1.0f};
constexpr Color kCladding{0.09f, 0.09f, 0.09f, 1.0f};
constexpr Color kGrille{0.02f, 0.02f, 0.025f, 1.0f};
constexpr Color kLiner{0.03f, 0.03f, 0.03f, 1.0f};
constexpr Color kGlass{0.03f, 0.045f, 0.06f, 1.0f};
constexpr Color kHeadLens{0.9f, 0.92f, 0.95f, 1.0f};
constexpr Color kTailLens{0.55f, 0.02f, 0.02f, 1.0f};
constexpr Color kReverseLens{0.85f, 0.85f, 0.85f, 1.0f};

constexpr float kPi = 3.14159265f;

// --- The outline at one station -------------------------------------------------------------------------------

/// Kinds of skin between two outline points, from the bottom of the right half to the top.
enum class Band { Floor, WellWall, WellCeiling, Side, Shoulder, GlassSide, RoofCorner, Top };

// Points of the right half of a section: floor (3), side (6), shoulder (4), glass side (4), corner (3), top (4).
constexpr int kSidePoints = 6;
constexpr int kShoulderPoints = 4;
constexpr int kGlassPoints = 4;
constexpr int kCornerPoints = 3;
constexpr int kTopPoints = 4;
constexpr int kHalfPoints = 3 + kSidePoints + kShoulderPoints + kGlassPoints + kCornerPoints + kTopPoints;  // 24
constexpr int kRingPoints = 2 * kHalfPoints - 2;  // the bottom and top centre points are shared

Band BandOfHalfSegment(int j) {
    if (j == 0) return Band::Floor;
    if (j == 1) return Band::WellWall;
    if (j == 2) return Band::WellCeiling;
    j -= 3;
    if (j < kSidePoints - 1) return Band::Side;
    j -= kSidePoints - 1;
    if (j < kShoulderPoints) return Band::Shoulder;
    j -= kShoulderPoints;
    if (j < kGlassPoints) return Band::GlassSide;
    j -= kGlassPoints;
    if (j < kCornerPoints) return Band::RoofCorner;
    return Band::Top;
}

/// Index of a ring segment's band counted from the top's first segment (0, 1, ...), for the roof's frame.
int TopIndex(int j) { return j - (kHalfPoints - 1 - kTopPoints); }

/// The body's outlines laid over the chassis: everything a station needs, in car space.
class Outline {
public:
    Outline(const BodyStyle& style, const CarBodyFrame& frame) : style(style), frame(frame) {
        h = glm::max(frame.halfExtents, Vec3(0.05f));
        hasRoof = style.roofLine.points.size() >= 3;
    }

    float Z(float s) const { return h.z - s * 2.0f * h.z; }
    float Floor(float s) const { return -h.y + std::max(style.floorLine.At(s), 0.0f); }
    float Deck(float s) const { return std::max(-h.y + style.deckLine.At(s), Floor(s) + 0.12f); }
    float Roof(float s) const {
        if (!hasRoof || s <= style.roofLine.Start() || s >= style.roofLine.End()) return Deck(s);
        return std::max(Deck(s), -h.y + style.roofLine.At(s));
    }
    bool HasRoof() const { return hasRoof; }
    const BodyStyle& Style() const { return style; }
    const CarBodyFrame& Frame() const { return frame; }
    Vec3 Half() const { return h; }

    /// (m) the highest point of the arches over this station, on the side of wheels at |x|; -inf: no arch.
    float ArchTop(float s, float* tyreOuter, float* wellInner) const {
        const float z = Z(s);
        float top = -std::numeric_limits<float>::infinity();
        const float radius = frame.wheelRadius + style.archClearance + 0.03f;
        for (const Vec3& wheel : frame.wheelCentres) {
            const float dz = z - wheel.z;
            const float reach = std::abs(dz);
            const float outer = std::abs(wheel.x) + frame.wheelWidth * 0.5f + style.archFlare;
            // The body swells out over a tyre wider than it, and back in past the arch.
            const float swell = glm::smoothstep(radius + 0.35f, radius * 0.6f, reach);
            *tyreOuter = std::max(*tyreOuter, outer * swell);
            if (reach >= radius) continue;
            *wellInner = std::min(*wellInner, std::abs(wheel.x) - frame.wheelWidth * 0.5f - 0.05f);
            top = std::max(top, wheel.y + frame.springSag + std::sqrt(radius * radius - dz * dz));
        }
        return top;
    }

    /// The right half of the section at station s, from the bottom centre up the side to the top centre.
    std::array<Vec2, kHalfPoints> Section(float s) const {
        float tyreOuter = 0.0f;
        float wellInner = std::numeric_limits<float>::infinity();
        const float archTop = ArchTop(s, &tyreOuter, &wellInner);
        const float w = std::max(h.x * style.planLine.At(s), tyreOuter);
        const float floor = Floor(s);
        // A deck drawn lower than a tyre's top rises over it: the wheel never shows through the bonnet.
        const float deck = std::max(Deck(s), archTop + 0.06f);
        const float roof = std::max(Roof(s), deck);
        const float drop = std::clamp(style.shoulderDrop, 0.02f, (deck - floor) * 0.4f);
        const float sideBottom = std::min(std::max(floor + 0.04f, archTop), deck - 0.05f);
        const float shoulder = std::max(deck - drop, sideBottom + 0.03f);
        const float inner = std::clamp(std::isfinite(wellInner) ? wellInner : w * 0.6f, w * 0.3f, w * 0.85f);
        const float cut = std::isfinite(archTop) ? std::clamp(archTop, floor, sideBottom) : floor;
        const float belt = w * 0.95f;
        const float g = roof - deck;
        const float top = glm::mix(belt, w * style.tumblehome, glm::smoothstep(0.0f, 0.25f, g));
        const float corner = std::min(0.07f, g * 0.35f);

        std::array<Vec2, kHalfPoints> p{};
        int k = 0;
        p[k++] = {0.0f, floor};
        p[k++] = {inner, floor};
        p[k++] = {inner, cut};
        for (int i = 0; i < kSidePoints; ++i) {
            const float t = static_cast<float>(i) / (kSidePoints - 1);
            p[k++] = {w * (1.0f - style.sideTuck * (1.0f - t) * (1.0f - t)), glm::mix(sideBottom, shoulder, t)};
        }
        for (int i = 1; i <= kShoulderPoints; ++i) {
            const float a = 0.5f * kPi * static_cast<float>(i) / kShoulderPoints;
            p[k++] = {belt + (w - belt) * std::cos(a), shoulder + (deck - shoulder) * std::sin(a)};
        }
        for (int i = 1; i <= kGlassPoints; ++i) {
            const float t = static_cast<float>(i) / kGlassPoints;
            p[k++] = {glm::mix(belt, top, t) + 0.02f * std::sin(kPi * t) * glm::smoothstep(0.0f, 0.2f, g),
                      glm::mix(deck, roof - corner, t)};
        }
        for (int i = 1; i <= kCornerPoints; ++i) {
            const float a = 0.5f * kPi * static_cast<float>(i) / kCornerPoints;
            p[k++] = {top - corner + corner * std::cos(a), roof - corner + corner * std::sin(a)};
        }
        const float x0 = top - corner;
        for (int i = 1; i <= kTopPoints; ++i) {
            const float t = static_cast<float>(i) / kTopPoints;
            const float x = x0 * (1.0f - t);
            p[k++] = {x, roof + style.crown * (1.0f - (1.0f - t) * (1.0f - t))};
        }
        return p;
    }

private:
    const BodyStyle& style;
    const CarBodyFrame& frame;
    Vec3 h;
    bool hasRoof = false;
};

/// Ring point i (0..kRingPoints-1) of a half section: up the right side, down the left.
Vec2 RingPoint(const std::array<Vec2, kHalfPoints>& half, int i) {
    if (i < kHalfPoints) return half[static_cast<std::size_t>(i)];
    const Vec2 p = half[static_cast<std::size_t>(2 * (kHalfPoints - 1) - i)];
    return {-p.x, p.y};
}
/// The right-half segment that ring segment i (from point i to i + 1) mirrors.
int HalfSegment(int i) { return i < kHalfPoints - 1 ? i : 2 * (kHalfPoints - 1) - i - 1; }

// --- The rows of the loft ---------------------------------------------------------------------------------------

/// One ring of the loft: a station's section, or a ring of the nose or tail shrunk towards its middle.
struct Row {
    float s = 0.0f;      ///< station along the car
    float scale = 1.0f;  ///< 1 on the body, down to 0 at the tip of the nose or tail
    float bulge = 0.0f;  ///< (m) how far this ring stands out beyond the station, along the car
};

std::vector<Row> Rows(const BodyStyle& style, const CarBodyFrame& frame) {
    std::vector<float> stations;
    constexpr int kEven = 44;
    for (int i = 0; i <= kEven; ++i) stations.push_back(static_cast<float>(i) / kEven);
    for (const float end : {0.006f, 0.014f}) {
        stations.push_back(end);
        stations.push_back(1.0f - end);
    }
    for (const Vec2& p : style.roofLine.points) stations.push_back(p.x);
    for (const float pillar : style.pillars)
        for (const float d : {-0.012f, 0.012f}) stations.push_back(pillar + d);
    const float length = 2.0f * std::max(frame.halfExtents.z, 0.05f);
    const float radius = frame.wheelRadius + style.archClearance + 0.03f;
    for (const Vec3& wheel : frame.wheelCentres)
        for (const float d : {-radius, -radius * 0.7f, radius * 0.7f, radius}) {
            stations.push_back((frame.halfExtents.z - (wheel.z + d)) / length);
        }
    for (float& s : stations) s = std::clamp(s, 0.0f, 1.0f);
    std::sort(stations.begin(), stations.end());
    std::vector<float> kept;
    for (const float s : stations)
        if (kept.empty() || s - kept.back() > 0.004f) kept.push_back(s);
    kept.back() = 1.0f;

    // The nose and tail close in four rings each, domed outwards.
    constexpr float kCapScales[] = {0.0f, 0.4f, 0.7f, 0.9f};
    constexpr float kBulge = 0.07f;
    std::vector<Row> rows;
    for (const float scale : kCapScales) rows.push_back({0.0f, scale, kBulge * std::sqrt(1.0f - scale * scale)});
    for (const float s : kept) rows.push_back({s, 1.0f, 0.0f});
    for (auto it = std::rbegin(kCapScales); it != std::rend(kCapScales); ++it)
        rows.push_back({1.0f, *it, -kBulge * std::sqrt(1.0f - *it * *it)});
    return rows;
}

// --- What each patch of skin is ---------------------------------------------------------------------------------

enum class Skin { Paint, Glass, Trim, Cladding, Grille, Liner };

Color ColorOf(Skin skin) {
    switch (skin) {
    case Skin::Paint: return kPaint;
    case Skin::Glass: return kGlass;
    case Skin::Trim: return kTrim;
    case Skin::Cladding: return kCladding;
    case Skin::Grille: return kGrille;
    case Skin::Liner: return kLiner;
    }
    return kPaint;
}

/// What the skin is at a patch whose middle lies at `centre` (car space), on band `band` of the section at
/// station s, `topIndex` its place along the top band, `capped` on the nose or tail rings.
Skin SkinAt(const Outline& outline, float s, Band band, int topIndex, bool capped, Vec3 centre, Vec3 normal) {
    const BodyStyle& style = outline.Style();
    const float floor = outline.Floor(s);
    const float aboveFloor = centre.y - (-outline.Half().y);
    const bool nearEnd = capped || s < 0.12f || s > 0.88f;
    switch (band) {
    case Band::Floor: return Skin::Trim;
    case Band::WellWall:
    case Band::WellCeiling: return Skin::Liner;
    case Band::GlassSide: {
        if (!outline.HasRoof() || capped) return Skin::Paint;
        const float g = outline.Roof(s) - outline.Deck(s);
        const bool inGlasshouse = s > style.roofLine.Start() + 0.015f && s < style.roofLine.End() - 0.015f;
        const bool onPillar = std::any_of(style.pillars.begin(), style.pillars.end(),
                                          [&](float p) { return std::abs(s - p) < 0.011f; });
        return inGlasshouse && g > 0.1f && !onPillar ? Skin::Glass : Skin::Trim;
    }
    case Band::RoofCorner: return Skin::Paint;
    case Band::Top: {
        if (!outline.HasRoof() || capped || topIndex == 0) break;
        const auto& roof = style.roofLine.points;
        const bool windscreen = s > roof[0].x + 0.008f && s < roof[1].x - 0.004f;
        const bool rearScreen = s > roof[roof.size() - 2].x + 0.004f && s < roof.back().x - 0.008f;
        if (windscreen || rearScreen) return Skin::Glass;
        break;
    }
    default: break;
    }
    // Below the deck: bumpers, grille and cladding.
    if (nearEnd && aboveFloor < style.bumperHeight) {
        if (!style.paintedBumpers || centre.y < floor + 0.07f) return Skin::Trim;
    }
    const bool front = capped ? normal.z > 0.0f : s < 0.5f;
    if (front && nearEnd && normal.z > 0.45f && std::abs(centre.x) < style.grilleWidth &&
        aboveFloor > style.bumperHeight * 0.55f && centre.y < outline.Deck(s) - 0.07f)
        return Skin::Grille;
    if (style.cladding && (band == Band::Side || capped)) {
        if (centre.y < floor + 0.16f) return Skin::Cladding;
    }
    return Skin::Paint;
}

// --- The loft itself --------------------------------------------------------------------------------------------

struct Skins {
    std::vector<MeshVertex> bodyVertices, glassVertices;
    std::vector<std::uint32_t> bodyIndices, glassIndices;
};

void AddPatch(Skins& out, bool glass, const std::array<Vec3, 4>& corners, const std::array<Vec3, 4>& normals,
              Color color, float paint) {
    auto& vertices = glass ? out.glassVertices : out.bodyVertices;
    auto& indices = glass ? out.glassIndices : out.bodyIndices;
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (int k = 0; k < 4; ++k) {
        MeshVertex v;
        v.position = corners[static_cast<std::size_t>(k)];
        v.normal = normals[static_cast<std::size_t>(k)];
        v.color = Mesh::PackColor(color, paint);
        vertices.push_back(v);
    }
    // Each half alone, so a patch whose two corners meet (the arch well with no arch, a ring at the tip) is a
    // triangle rather than a sliver.
    const auto keep = [&](int a, int b, int c) {
        const Vec3 n = glm::cross(corners[static_cast<std::size_t>(b)] - corners[static_cast<std::size_t>(a)],
                                  corners[static_cast<std::size_t>(c)] - corners[static_cast<std::size_t>(a)]);
        if (glm::dot(n, n) < 1e-12f) return;
        indices.insert(indices.end(), {base + static_cast<std::uint32_t>(a), base + static_cast<std::uint32_t>(b),
                                       base + static_cast<std::uint32_t>(c)});
    };
    keep(0, 1, 2);
    keep(0, 2, 3);
}

void Loft(const Outline& outline, const std::vector<Row>& rows, Skins& out) {
    const std::size_t rowCount = rows.size();
    const auto at = [&](std::size_t r, int i) -> std::size_t {
        return r * kRingPoints + static_cast<std::size_t>((i + kRingPoints) % kRingPoints);
    };
    std::vector<Vec3> grid(rowCount * kRingPoints);
    for (std::size_t r = 0; r < rowCount; ++r) {
        const Row& row = rows[r];
        const auto half = outline.Section(row.s);
        const Vec2 middle{0.0f, 0.5f * (half.front().y + half.back().y)};
        for (int i = 0; i < kRingPoints; ++i) {
            const Vec2 p = middle + (RingPoint(half, i) - middle) * row.scale;
            grid[at(r, i)] = {p.x, p.y, outline.Z(row.s) + row.bulge};
        }
    }
    // Smooth normals from the patches round each point; rows run tail-wards and rings anticlockwise from the
    // front, so (next row - here) x (next point - here) faces out.
    std::vector<Vec3> normals(grid.size(), Vec3(0.0f));
    for (std::size_t r = 0; r + 1 < rowCount; ++r)
        for (int i = 0; i < kRingPoints; ++i) {
            const Vec3 a = grid[at(r, i)], b = grid[at(r + 1, i)], c = grid[at(r + 1, i + 1)], d = grid[at(r, i + 1)];
            const Vec3 n = glm::cross(b - a, d - a) + glm::cross(d - c, b - c);
            for (const std::size_t k : {at(r, i), at(r + 1, i), at(r + 1, i + 1), at(r, i + 1)}) normals[k] += n;
        }
    for (Vec3& n : normals) n = glm::dot(n, n) > 1e-12f ? glm::normalize(n) : Vec3(0.0f, 1.0f, 0.0f);

    for (std::size_t r = 0; r + 1 < rowCount; ++r) {
        const bool capped = rows[r].scale < 1.0f || rows[r + 1].scale < 1.0f;
        const float s = 0.5f * (rows[r].s + rows[r + 1].s);
        for (int i = 0; i < kRingPoints; ++i) {
            const std::array<std::size_t, 4> k{at(r, i), at(r + 1, i), at(r + 1, i + 1), at(r, i + 1)};
            const std::array<Vec3, 4> corners{grid[k[0]], grid[k[1]], grid[k[2]], grid[k[3]]};
            const std::array<Vec3, 4> n{normals[k[0]], normals[k[1]], normals[k[2]], normals[k[3]]};
            const Vec3 centre = 0.25f * (corners[0] + corners[1] + corners[2] + corners[3]);
            const int j = HalfSegment(i);
            const Skin skin =
                SkinAt(outline, s, BandOfHalfSegment(j), TopIndex(j), capped, centre, glm::normalize(n[0] + n[2]));
            AddPatch(out, skin == Skin::Glass, corners, n, ColorOf(skin), skin == Skin::Paint ? 1.0f : 0.0f);
        }
    }
}

// --- Lenses on the skin -----------------------------------------------------------------------------------------

/// Where a ray along -`along` (from far out on the `along` side) first meets the body; false: it misses.
bool HitAlong(const std::vector<MeshVertex>& vertices, const std::vector<std::uint32_t>& indices, float x, float y,
              float along, Vec3* hit) {
    float best = -std::numeric_limits<float>::infinity();
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const Vec3 a = vertices[indices[t]].position, b = vertices[indices[t + 1]].position,
                   c = vertices[indices[t + 2]].position;
        // The triangle seen along Z: is (x, y) inside it, and at what depth?
        const float d = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (std::abs(d) < 1e-10f) continue;
        const float u = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / d;
        const float v = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / d;
        if (u < 0.0f || v < 0.0f || u + v > 1.0f) continue;
        const float z = (a.z + u * (b.z - a.z) + v * (c.z - a.z)) * along;
        if (z > best) best = z;
    }
    if (!std::isfinite(best)) return false;
    *hit = {x, y, best * along};
    return true;
}

/// A lens of `shape` on the nose (along +1) or the tail (along -1), on the `side` (-1 left, +1 right).
LampLens Lens(const Skins& skins, const vehicle::LampShape& shape, float floorY, float along, float side, Color color) {
    constexpr int kAcross = 7;
    constexpr int kUp = 4;
    constexpr float kProud = 0.006f;  // (m) in front of the paint, so the two never fight over a pixel
    std::array<std::array<Vec3, kAcross>, kUp> points{};
    for (int v = 0; v < kUp; ++v)
        for (int u = 0; u < kAcross; ++u) {
            const float fu = static_cast<float>(u) / (kAcross - 1);
            const float fv = static_cast<float>(v) / (kUp - 1);
            // Rounded ends: the outer rows draw in a little.
            const float round = 0.015f * (1.0f - std::sin(kPi * fv));
            const float x = glm::mix(shape.across.x + round, shape.across.y - round, fu) + shape.sweep * fv;
            const float y = floorY + glm::mix(shape.height.x, shape.height.y, fv);
            Vec3 hit;
            if (!HitAlong(skins.bodyVertices, skins.bodyIndices, side * x, y, along, &hit)) return {};
            points[static_cast<std::size_t>(v)][static_cast<std::size_t>(u)] = hit + Vec3(0.0f, 0.0f, along * kProud);
        }
    LampLens lens;
    for (const auto& row : points)
        for (const Vec3& p : row) lens.centre += p;
    lens.centre /= static_cast<float>(kAcross * kUp);
    std::vector<Vec3> vertices;
    std::vector<unsigned> indices;
    for (const auto& row : points)
        for (const Vec3& p : row) vertices.push_back(p - lens.centre);
    for (int v = 0; v + 1 < kUp; ++v)
        for (int u = 0; u + 1 < kAcross; ++u) {
            unsigned a = static_cast<unsigned>(v * kAcross + u), b = a + 1, c = a + kAcross + 1, d = a + kAcross;
            // Face out of the nose or tail, whichever side of the car the lens is on.
            const Vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
            if (n.z * along < 0.0f) std::swap(b, d);
            indices.insert(indices.end(), {a, b, c, a, c, d});
        }
    lens.mesh = engine::MeshBuilder().Paint(0.0f).AddTriangles(vertices, indices, color).Build();
    return lens;
}

// --- Fittings: mirrors, wing, rack ------------------------------------------------------------------------------

/// A round tube from a to b.
void AddTube(engine::MeshBuilder& builder, Vec3 a, Vec3 b, float radius, Color color) {
    const float length = glm::length(b - a);
    if (length < 1e-3f) return;
    builder.AddCylinder((a + b) * 0.5f, b - a, radius, length, 8, color);
}

void AddRollCage(const Outline& outline, engine::MeshBuilder& builder) {
    const vehicle::RollCage& cage = outline.Style().rollCage;
    const Vec3 h = outline.Half();
    constexpr float kTube = 0.025f;
    constexpr Color kTubeColor{0.12f, 0.12f, 0.13f, 1.0f};
    const float top = -h.y + cage.height;
    Vec3 hoopTops[2][2];
    const float ends[2] = {cage.from, cage.to};
    for (int e = 0; e < 2; ++e) {
        const float s = std::clamp(ends[e], 0.0f, 1.0f);
        const float z = outline.Z(s);
        const float foot = outline.Deck(s);
        const float wide = outline.Section(s)[3 + kSidePoints + kShoulderPoints - 1].x * 0.9f;
        const float narrow = wide * 0.82f;
        for (int side = 0; side < 2; ++side) {
            const float x = side == 0 ? -1.0f : 1.0f;
            hoopTops[e][side] = {x * narrow, top, z};
            AddTube(builder, {x * wide, foot, z}, hoopTops[e][side], kTube, kTubeColor);
        }
        AddTube(builder, hoopTops[e][0], hoopTops[e][1], kTube, kTubeColor);
    }
    for (int side = 0; side < 2; ++side) {
        AddTube(builder, hoopTops[0][side], hoopTops[1][side], kTube, kTubeColor);
        const float tail = std::min(cage.to + 0.2f, 0.97f);
        AddTube(builder, hoopTops[1][side], {hoopTops[1][side].x * 0.8f, outline.Deck(tail), outline.Z(tail)},
                kTube, kTubeColor);
    }
    AddTube(builder, hoopTops[1][0], {hoopTops[1][1].x, outline.Deck(cage.to), hoopTops[1][1].z}, kTube, kTubeColor);
}

void AddFittings(const Outline& outline, engine::MeshBuilder& builder) {
    if (outline.Style().rollCage.height > 0.0f) AddRollCage(outline, builder);
    const BodyStyle& style = outline.Style();
    const Vec3 h = outline.Half();
    if (outline.HasRoof()) {
        // Mirrors just behind the foot of the windscreen, on the door's top.
        const float s = style.roofLine.Start() + 0.035f;
        const auto half = outline.Section(s);
        const float belt = half[3 + kSidePoints + kShoulderPoints - 1].x;
        const float deck = outline.Deck(s);
        for (const float side : {-1.0f, 1.0f}) {
            const Vec3 housing{side * (belt + 0.1f), deck + 0.09f, outline.Z(s)};
            builder.Paint(1.0f).AddTaperedBox(housing, {0.075f, 0.055f}, {0.06f, 0.04f}, 0.045f, kPaint);
            builder.Paint(0.0f).AddBox(housing + Vec3(side * -0.06f, -0.03f, 0.0f), {0.05f, 0.012f, 0.025f}, kTrim);
            builder.Paint(0.0f).AddBox(housing + Vec3(0.0f, 0.0f, -0.057f), {0.06f, 0.035f, 0.004f}, kGlass);
        }
    }
    if (style.wing.height > 0.0f) {
        const float s = std::clamp(style.wing.along, 0.0f, 1.0f);
        const float deck = outline.Deck(s);
        const float z = outline.Z(s);
        const float span = h.x * style.wing.span;
        builder.Paint(1.0f).AddTaperedBox({0.0f, deck + style.wing.height, z}, {span, style.wing.chord * 0.5f},
                                          {span, style.wing.chord * 0.35f}, 0.018f, kPaint);
        for (const float side : {-1.0f, 1.0f}) {
            builder.Paint(0.0f).AddBox({side * span * 0.6f, deck + style.wing.height * 0.5f, z},
                                       {0.012f, style.wing.height * 0.5f, style.wing.chord * 0.3f}, kTrim);
            builder.Paint(1.0f).AddBox({side * span, deck + style.wing.height + 0.04f, z},
                                       {0.006f, 0.06f, style.wing.chord * 0.55f}, kPaint);
        }
    }
    if (style.spareWheel) {
        const float radius = outline.Frame().wheelRadius * 0.95f;
        const float width = std::max(outline.Frame().wheelWidth * 0.8f, 0.12f);
        const Vec3 centre{0.0f, std::max(outline.Deck(1.0f) - radius * 0.7f, outline.Floor(1.0f) + radius),
                          -h.z - 0.07f - width * 0.5f - 0.02f};
        builder.Paint(0.0f).AddCylinder(centre, {0.0f, 0.0f, 1.0f}, radius, width, 24, {0.06f, 0.06f, 0.06f, 1.0f});
        builder.AddDisc(centre - Vec3(0.0f, 0.0f, width * 0.5f + 0.003f), {0.0f, 0.0f, -1.0f}, 0.0f, radius * 0.6f, 24,
                        {0.5f, 0.5f, 0.52f, 1.0f});
    }
    if (style.roofRack && outline.HasRoof()) {
        const auto& roof = style.roofLine.points;
        const float from = roof[1].x, to = roof[roof.size() - 2].x;
        for (const float t : {0.2f, 0.8f}) {
            const float s = glm::mix(from, to, t);
            const auto half = outline.Section(s);
            const float y = outline.Roof(s) + style.crown + 0.07f;
            const float reach = half[kHalfPoints - 1 - kTopPoints].x;
            builder.Paint(0.0f).AddBox({0.0f, y, outline.Z(s)}, {reach, 0.018f, 0.025f}, kTrim);
            for (const float side : {-1.0f, 1.0f})
                builder.AddBox({side * reach * 0.95f, y - 0.04f, outline.Z(s)}, {0.02f, 0.045f, 0.04f}, kTrim);
        }
        for (const float side : {-1.0f, 1.0f}) {
            const float s = glm::mix(from, to, 0.5f);
            const auto half = outline.Section(s);
            const float reach = half[kHalfPoints - 1 - kTopPoints].x * 0.95f;
            const float length = (to - from) * h.z;  // 0.6 of the roof's length, halved
            builder.AddBox({side * reach, outline.Roof(s) + style.crown + 0.1f, outline.Z(s)}, {0.02f, 0.015f, length},
                           kTrim);
        }
    }
}

}  // namespace

std::size_t CarBodyParts::TriangleCount() const {
    std::size_t count = (body ? body->TriangleCount() : 0) + (glass ? glass->TriangleCount() : 0);
    for (const auto* lamps : {&headLamps, &tailLamps, &reverseLamps})
        for (const LampLens& lens : *lamps) count += lens.mesh ? lens.mesh->TriangleCount() : 0;
    return count;
}

CarBodyParts CarBodyBuilder::Build(const vehicle::BodyStyle& style, const CarBodyFrame& frame) {
    const Outline outline(style, frame);
    Skins skins;
    Loft(outline, Rows(style, frame), skins);

    CarBodyParts parts;
    const float floorY = -outline.Half().y;
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        const auto index = static_cast<std::size_t>(i);
        parts.headLamps[index] = Lens(skins, style.headLamp, floorY, 1.0f, side, kHeadLens);
        parts.tailLamps[index] = Lens(skins, style.tailLamp, floorY, -1.0f, side, kTailLens);
        parts.reverseLamps[index] = Lens(skins, style.reverseLamp, floorY, -1.0f, side, kReverseLens);
    }

    engine::MeshBuilder body;
    body.AddMesh(Mesh(std::move(skins.bodyVertices), std::move(skins.bodyIndices)), engine::Mat4(1.0f));
    AddFittings(outline, body);
    parts.body = body.Build();
    parts.glass = std::make_shared<Mesh>(std::move(skins.glassVertices), std::move(skins.glassIndices));
    return parts;
}

}  // namespace content
