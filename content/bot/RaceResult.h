#pragma once
// The eight values a race finish reports, as the bot prints them.

#include <string>

namespace content {

struct RaceResult {
    float playerScore = 0.0f;
    float playerCoins = 0.0f;
    float targetScore1 = 0.0f;
    float targetScore2 = 0.0f;
    float targetScore3 = 0.0f;
    float bestScore1 = 0.0f;
    float bestScore2 = 0.0f;
    float bestScore3 = 0.0f;

    /// One JSON object on one line, keyed by the finish event's argument names.
    std::string ToJson() const;
};

}  // namespace content
