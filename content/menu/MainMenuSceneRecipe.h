#pragma once
// Builds the main menu scene (build index 1): the showroom (floor, turntable, lights, the orbiting camera, the
// start place of the cars), the menu screen with its ten panels and the pop-up. The garage builds one car of
// every catalogue entry when it starts; Prepare reads their data and the tracks' in the background.

#include <memory>
#include <string>
#include <vector>

#include "content/track/TrackData.h"
#include "engine/core/SceneLoading.h"

namespace content {

/// A track the menu offers: its build index and its data's resource name.
struct MenuTrackEntry {
    int buildIndex = 2;
    std::string asset;                  ///< e.g. "tracks/HarbourLoop"
    std::shared_ptr<TrackData> data;    ///< read by Prepare; nullptr when unreadable
};

class MainMenuSceneRecipe : public engine::SceneRecipe {
public:
    explicit MainMenuSceneRecipe(std::vector<MenuTrackEntry> tracks) : tracks(std::move(tracks)) {}

    void Prepare(engine::LoadProgress& progress) override;
    void Build(engine::Scene& scene) override;

private:
    std::vector<MenuTrackEntry> tracks;
};

}  // namespace content
