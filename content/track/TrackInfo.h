#pragma once
// Sits on a track scene's "Track" object and hands its data and shape (centre line, racing line) to whatever
// needs them at run time: the autopilot, the renderer's track meshes, the benchmarks.

#include <memory>

#include "content/track/TrackData.h"
#include "content/track/TrackGeometry.h"
#include "engine/core/Component.h"
#include "kits/vehicle/RacingLine.h"

namespace content {

class TrackInfo : public engine::Component {
public:
    std::shared_ptr<const TrackData> data;
    std::shared_ptr<const TrackGeometry> geometry;  ///< built from `data`, which it refers to
    std::shared_ptr<const vehicle::RacingLine> racingLine;  ///< the centre line with the speeds to hold

    /// The track of the loaded scene, or nullptr.
    static TrackInfo* Find();
};

}  // namespace content
