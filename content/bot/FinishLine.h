#pragma once
// The line the bot prints for a finish: the finish event's eight values, the raced car and the track.

#include <optional>
#include <string>

namespace content {

struct FinishLine {
    float playerScore = 0.0f;
    float playerCoins = 0.0f;
    float targetScore1 = 0.0f;
    float targetScore2 = 0.0f;
    float targetScore3 = 0.0f;
    float bestScore1 = 0.0f;
    float bestScore2 = 0.0f;
    float bestScore3 = 0.0f;
    std::string car;  ///< the raced car template's name
    int track = 0;    ///< the track's build index
    std::optional<int> players;  ///< an online race: how many players' cars raced, the own one included

    /// One JSON object on one line, keyed by the finish event's argument names, then "car" and "track", and "players" for an online race.
    std::string ToJson() const;
};

}  // namespace content
