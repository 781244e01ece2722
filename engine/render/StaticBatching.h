#pragma once
// Combines the meshes of scenery that never moves into a few large ones, so a track's hundreds of wall pieces
// and props cost a handful of draws. Renderers with the same material and shadow flags that lie in the same
// 100 m cell are merged; the merged meshes hang under the batch root, and the originals are switched off in
// the frame the batches start drawing.

#include <vector>

namespace engine {

class SceneObject;

class StaticBatching {
public:
    static constexpr float kCellSize = 100.0f;  ///< (m) batches stay this small so the view can still skip them

    /// Merges the enabled MeshRenderers on `objects` (each object's own, not its children's) into child objects
    /// of `root` named "Static Batch <n>", in `root`'s space. Returns how many batches were made. The merged
    /// objects, and `root`, must not move afterwards.
    static int Combine(SceneObject& root, const std::vector<SceneObject*>& objects);
};

}  // namespace engine
