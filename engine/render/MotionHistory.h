#pragma once
// Private to the renderer: what the last drawn frame looked like, for the velocity the motion blur follows. It
// keeps the last view-projection (of the camera that drew it) and, while the camera's motion blur is on, each
// mesh renderer's last drawn model matrix, so a car that moves on its own is smeared as well as the view.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

class MeshRenderer;
struct DrawItem;
struct FrameView;

class MotionHistory {
public:
    /// Starts frame `frame`: the last view-projection, and, when `objects` is on, each item's previousModel from
    /// the frame before (an item new since then, or a camera that has just taken over, shows no motion). Then
    /// remembers this frame's view and matrices for the next one.
    void Begin(const FrameView& view, std::vector<DrawItem>& items, bool objects, std::int64_t frame);
    void Reset();

    /// The view-projection of the frame before, or this frame's when there was none from this camera.
    const Mat4& PreviousViewProjection() const { return previousViewProjection; }
    /// Whether the view or any item moved since the frame before (nothing to smear otherwise).
    bool Moved() const { return moved; }

private:
    struct Drawn {
        std::weak_ptr<Lifetime> life;  // a renderer at a reused address is not the one drawn
        Mat4 model{1.0f};
        std::int64_t frame = 0;
    };
    std::unordered_map<const MeshRenderer*, Drawn> drawn;
    Mat4 previousViewProjection{1.0f};
    Mat4 lastViewProjection{1.0f};
    std::weak_ptr<Lifetime> lastCamera;
    std::int64_t lastFrame = -1;
    bool moved = false;
};

}  // namespace engine
