#pragma once
// The achievement catalogue. Gameplay unlocks entries by fixed index, and the save marks an unlock by the
// entry's name, so the order and the names are part of the saved data.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Resources.h"

namespace game {

/// One achievement; a new record shows placeholder texts until it is authored.
struct Achievement {
    std::string achievementName = "Achievement Name";        ///< shown in the pop-up; part of the unlock key
    std::string achievementIDGP = "Achievement ID GP";       ///< Google Play Games id, sent on unlock
    std::string achievementOstrel = "Achievement Ostrel";    ///< id on an Ostrel account; carried, not used
    std::string achievementVelmora = "Achievement Velmora";  ///< id on the Velmora portal; carried, not used
    std::string achievementSteam = "Achievement Steam";      ///< Steam id; carried, not used
};

class Achievements : public engine::Asset {
public:
    static constexpr std::string_view kAssetType = "Achievements";

    /// Fixed order: 0 out of bounds, 1 every paint and wheel, 2 third target, 3 500000 points in a race, 4 every car,
    /// 5 spin, 6..8 10000/50000/150000 points within 30/60/90 s, 9 crash holding a 500000 combo.
    std::vector<Achievement> achievement;

    /// The catalogue "Achievements", loaded on first access; nullptr when it is missing or not an achievement
    /// catalogue, in which case the next access tries again.
    static std::shared_ptr<const Achievements> Instance();

    /// Fields left out keep their defaults; a field that is not a text throws (Resources logs it, keeps nothing).
    static std::shared_ptr<Achievements> FromJson(const nlohmann::json& json);
};

}  // namespace game
