#pragma once
// Registers every scene of the game with the engine under its build index: 0 loading, 1 main menu, 2+ tracks.

#include <string_view>
#include <vector>

namespace content {

/// One raceable track: its scene's build index and name, and the data resource its scene is built from (its
/// TrackData holds the targets, the race length, night and rain).
struct TrackEntry {
    int buildIndex = 0;
    std::string_view name;
    std::string_view asset;
};

/// Every track, in the order a track list shows them.
const std::vector<TrackEntry>& Tracks();

void RegisterScenes();

}  // namespace content
