/*
 * Works out what moved between two drawn frames: Begin compares this frame's view-projection and
 * model matrices with those kept from the last one, then overwrites them. It has to run once per
 * drawn frame, with frame numbers rising by one, or the history counts as broken and nothing shows
 * motion.
 */
#include "engine/render/MotionHistory.h"

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderFrame.h"

namespace engine {
namespace {

constexpr std::int64_t kSweepEvery = 120;  // (frames) between sweeps of renderers no longer drawn

// Compares owners, not addresses. An empty or expired `a` never matches, so frame 0 after Reset
// (lastFrame -1) does not pass as a continuation.
bool SameLife(const std::weak_ptr<Lifetime>& a, const std::shared_ptr<Lifetime>& b) {
    return !a.owner_before(b) && !b.owner_before(a) && !a.expired();
}

}  // namespace

void MotionHistory::Begin(const FrameView& view, std::vector<DrawItem>& items, bool objects, std::int64_t frame) {
    // Another camera's last view, or a gap of undrawn frames, says nothing about this frame's motion.
    const bool continues = lastFrame == frame - 1 && SameLife(lastCamera, view.camera->Life());
    previousViewProjection = continues ? lastViewProjection : view.viewProjection;
    moved = previousViewProjection != view.viewProjection;
    for (DrawItem& item : items) {
        item.previousModel = item.model;
        if (!objects) continue;
        // A renderer not seen before gets an empty entry here, whose expired life sends it to the
        // else branch.
        Drawn& last = drawn[item.renderer];
        if (continues && last.frame == frame - 1 && SameLife(last.life, item.renderer->Life())) {
            item.previousModel = last.model;
            moved = moved || last.model != item.model;
        } else {
            last.life = item.renderer->Life();
        }
        last.model = item.model;
        last.frame = frame;
    }
    if (frame % kSweepEvery == 0)
        std::erase_if(drawn, [frame](const auto& entry) { return entry.second.frame < frame - 1; });
    lastViewProjection = view.viewProjection;
    lastCamera = view.camera->Life();
    lastFrame = frame;
}

void MotionHistory::Reset() {
    drawn.clear();
    lastCamera.reset();
    lastFrame = -1;
    moved = false;
}

}  // namespace engine
