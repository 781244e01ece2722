#pragma once
// Groups a tree of scenery that never moves for combined drawing, once, before its first frame: the target and
// every active object below it that has no rigid body join `statics`, and the engine merges their meshes.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"

namespace game {

class StaticBatcher : public engine::Component {
public:
    engine::Handle<engine::SceneObject> target;  ///< the root of the scenery group, and the batches' root
    /// The objects handed to batching: those set in the scene stay, the collected ones are appended.
    std::vector<engine::Handle<engine::SceneObject>> statics;

    int BatchesMade() const { return batches; }

protected:
    void OnFirstFrame() override;

private:
    int batches = 0;
};

}  // namespace game
