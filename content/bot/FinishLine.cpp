/*
 * Turns a finish into a single line of JSON, its keys in the order they are assigned here.
 */
#include "content/bot/FinishLine.h"

#include <nlohmann/json.hpp>

namespace content {

std::string FinishLine::ToJson() const {
    nlohmann::ordered_json json;
    json["playerScore"] = playerScore;
    json["playerCoins"] = playerCoins;
    json["targetScore1"] = targetScore1;
    json["targetScore2"] = targetScore2;
    json["targetScore3"] = targetScore3;
    json["bestScore1"] = bestScore1;
    json["bestScore2"] = bestScore2;
    json["bestScore3"] = bestScore3;
    json["car"] = car;
    json["track"] = track;
    // An offline race leaves this key out altogether rather than writing null.
    if (players) json["players"] = *players;
    return json.dump();
}

}  // namespace content
