/*
 * Keeps the game's tracks in one table and fills both the garage's track list and the engine's
 * scene registry from it, so a track added to the table turns up in both.
 */
#include "content/SceneCatalog.h"

#include <string>

#include "content/LoadingSceneRecipe.h"
#include "content/menu/MainMenuSceneRecipe.h"
#include "content/track/TrackSceneRecipe.h"
#include "engine/core/SceneLoading.h"

namespace content {

const std::vector<TrackEntry>& Tracks() {
    // Indices start at 2 because RegisterScenes gives 0 and 1 to the loading scene and the main
    // menu.
    static const std::vector<TrackEntry> tracks = {
        {2, "Harbour Loop", "tracks/HarbourLoop"},
        {3, "Lantern Quay", "tracks/LanternQuay"},
        {4, "Canal City", "tracks/CanalCity"},
    };
    return tracks;
}

void RegisterScenes() {
    // The garage's track list: every track, its data read when the garage loads.
    std::vector<MenuTrackEntry> tracks;
    for (const TrackEntry& track : Tracks())
        tracks.push_back({.buildIndex = track.buildIndex, .asset = std::string(track.asset), .data = nullptr});
    engine::SceneRegistry::Register(0, "Loading", [] { return std::make_unique<LoadingSceneRecipe>(); });
    engine::SceneRegistry::Register(1, "Main Menu", [tracks] { return std::make_unique<MainMenuSceneRecipe>(tracks); });
    // Each factory captures its own copy of the asset path, so it needs nothing from the loop once
    // registered.
    for (const TrackEntry& track : Tracks())
        engine::SceneRegistry::Register(track.buildIndex, std::string(track.name),
                                        [asset = std::string(track.asset)] { return std::make_unique<TrackSceneRecipe>(asset); });
}

}  // namespace content
