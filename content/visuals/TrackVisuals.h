#pragma once
// Makes a built track scene visible: grass, verges, the asphalt ribbon (a glossy wet one in the rain, dry under
// the covers) with kerbs, lane markings and a chequered start line, the walls drawn from the same pieces the
// physics uses, tunnels and bridges, meshes on the recipe's props, buildings and street lights beyond the walls
// (lit at night and in the rain, their glare following their light), the sun, the sky and fog, the player
// camera's lens, the shared tyre smoke and skid marks, and the component that dresses the player's car when it
// is spawned.
//
// Everything new hangs under one root object "Track Visuals"; the props get their MeshRenderer on the objects
// the recipe made. Meshes need no GL context, so headless runs build the same scene.

#include "content/track/TrackData.h"
#include "content/track/TrackGeometry.h"
#include "engine/core/Scene.h"

namespace content {

struct TrackVisualSettings {
    float drawDistance = 300.0f;  ///< (m) the player camera's far clip; the fog thickens towards it
    /// Merge buildings, poles and the gantry into static batches. Off: the walls are already drawn in 100 m
    /// cells, and under Mesa's llvmpipe merging the rest (100 draws down to 63) saved no measurable frame time.
    bool batchScenery = false;
};

/// What AddTrackVisuals made, for the caller's log and for tests.
struct TrackVisualsSummary {
    int buildings = 0;
    int streetLights = 0;
    int props = 0;        ///< recipe props that got a mesh
    int batches = 0;      ///< static batches made of the scenery
    double milliseconds = 0.0;  ///< (ms) wall-clock time the build took
};

/// Adds the visuals to a scene the track recipe has just built from `data` and `geometry`.
TrackVisualsSummary AddTrackVisuals(engine::Scene& scene, const TrackGeometry& geometry, const TrackData& data,
                                    const TrackVisualSettings& settings = {});

}  // namespace content
