#pragma once
// Dark marks left on the ground, fed by any code: Extend() a numbered mark (one per wheel) to the point the
// tyre touches now, End() it when the tyre stops sliding. Marks are kept as quads in a ring: when it is full,
// the oldest make way, fading out first. Find() gives the scene's marks.

#include <cstdint>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class SkidMarks : public Component {
public:
    /// One piece of a mark, from the start edge (a0 left, a1 right) to the end edge (b0, b1), world space.
    struct Segment {
        Vec3 a0{0.0f}, a1{0.0f}, b0{0.0f}, b1{0.0f};
        float startOpacity = 1.0f;
        float endOpacity = 1.0f;
    };

    Color color{0.02f, 0.02f, 0.02f, 1.0f};  ///< linear RGB; alpha scales every mark
    float width = 0.22f;              ///< (m) used when Extend() is given no width
    float minSegmentLength = 0.2f;    ///< (m) shorter moves wait until the tyre has gone this far
    float lift = 0.015f;              ///< (m) above the ground along its normal, so the road does not hide it
    std::size_t capacity = 3000;      ///< segments kept; at least 16

    /// Continues mark `trail` to `point` with `opacity` 0..1 (slide strength). The first call after End() (or
    /// ever) only starts the mark; pieces appear as the tyre moves on. `width` < 0 takes the default.
    void Extend(int trail, Vec3 point, float opacity, Vec3 groundNormal = Vec3(0.0f, 1.0f, 0.0f), float width = -1.0f);
    /// The tyre lifted or grips again: the next Extend() of this trail starts a new mark.
    void End(int trail);
    void Clear();

    /// Segments in the ring, in storage order; Oldest() is the index of the oldest one.
    const std::vector<Segment>& Segments() const { return segments; }
    std::size_t Oldest() const { return segments.size() < Capacity() ? 0 : next; }
    std::size_t Capacity() const { return capacity < 16 ? 16 : capacity; }
    /// Grows whenever the segments change, so the renderer uploads them again only then.
    std::uint64_t Version() const { return version; }

    /// The first enabled marks in the loaded scenes, or nullptr.
    static SkidMarks* Find();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Trail {
        int id = 0;
        bool active = false;
        Vec3 last{0.0f};
        Vec3 left{0.0f}, right{0.0f};
        float opacity = 0.0f;
        bool hasEdge = false;
    };
    Trail& TrailOf(int id);
    void Push(const Segment& segment);

    std::vector<Segment> segments;
    std::vector<Trail> trails;
    std::size_t next = 0;
    std::uint64_t version = 0;
};

}  // namespace engine
