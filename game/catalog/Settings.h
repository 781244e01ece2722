#pragma once
// The scoring values of a drift combo (points rate, drift time, crash threshold) and the sounds of scoring
// and crashes, shared read-only by every car and the results screen.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Resources.h"

namespace game {

class Settings : public engine::Asset {
public:
    static constexpr std::string_view kAssetType = "Settings";

    // The defaults are the shipped tuning: a race whose asset is missing or broken still scores as usual.
    std::int32_t driftPointsMP = 2000;           ///< points per second of scoring drift at multiplier 1; at least 1
    float driftTime = 0.5f;                      ///< (s) a drift must last this long before points flow; above 0
    bool resetDriftPointsAfterCollision = true;  ///< carried with the asset; a crash always wipes the combo
    float minimumCollision = 6.0f;  ///< (m/s) smallest impact along the contact normal that counts as a crash
    std::string countingPointsAudioClip;         ///< name of a synthesised sound; empty: none
    std::string labelSlideAudioClip;             ///< results label slide-in sound; empty: none
    std::vector<std::string> crashedAudioClips;  ///< one is picked at random per crash

    /// The asset "Settings", loaded on first access; nullptr when it is missing, not a Settings or out of
    /// range (reported once; callers then score with the class defaults).
    static std::shared_ptr<const Settings> Instance();

    /// Fields left out keep the class defaults. A wrongly typed field, driftPointsMP below 1, driftTime not
    /// above 0 or a negative minimumCollision throws (Resources logs it and keeps nothing).
    static std::shared_ptr<Settings> FromJson(const nlohmann::json& json);
};

}  // namespace game
