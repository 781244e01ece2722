#pragma once
// Builds a track scene from its data file: ground, road (wet or dry, dry under covers), walls and props; the start
// grid, speed-limit zones, checkpoints and the out-of-bounds volume; the intro camera rig with its zooming lens,
// the player camera with the rain round it and the covers that switch the rain off; the traffic with its lanes
// and spawn places; the recorder, the race controller and the pop-up. The car itself is spawned by the race
// controller when the race begins.

#include <memory>
#include <string>

#include "content/track/TrackData.h"
#include "content/track/TrackGeometry.h"
#include "engine/core/SceneLoading.h"

namespace content {

class TrackSceneRecipe : public engine::SceneRecipe {
public:
    /// `trackAsset` is the data's resource name, e.g. "tracks/HarbourLoop".
    explicit TrackSceneRecipe(std::string trackAsset) : asset(std::move(trackAsset)) {}

    void Prepare(engine::LoadProgress& progress) override;
    void Build(engine::Scene& scene) override;

private:
    std::string asset;
    std::shared_ptr<TrackData> data;
    std::shared_ptr<TrackGeometry> geometry;
};

}  // namespace content
