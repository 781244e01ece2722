#pragma once
// The scores of an online race for every player of the room: the own score goes to the room as the player's
// score while racing (at most twice a second) and, at the finish, with a reliable finish message; the others'
// arrive the same way. Tells the room when this player's track is loaded (multiplayer::kPlayerLoadedLevelKey).

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "game/online/RoomCallbackRegistration.h"

namespace game {

class PlayerManager;

class OnlineScoreboard : public engine::Component, public multiplayer::RoomCallbacks {
public:
    static constexpr float kScoreInterval = 0.5f;  ///< (s) between score updates sent while racing

    struct Standing {
        std::int32_t actorNumber = 0;
        std::string nickname;
        std::int32_t score = 0;
        bool finished = false;
        bool isLocal = false;
        bool left = false;    ///< finished, then left the room: the score stands
        int rank = 0;         ///< 1 for the best score; equal scores share a rank
        bool winner = false;  ///< the best finisher, once every player still in the room has finished
    };
    /// Every player of the room now and every finisher who has left since, best score first, ranked.
    std::vector<Standing> Standings() const;
    /// How many players' cars took part in this race (the own one included).
    int CarsRaced() const { return static_cast<int>(carOwners.size()); }

    void OnRoomEvent(const multiplayer::RoomEvent& event) override;
    void OnObjectSpawned(const multiplayer::NetworkedObject& object) override;

protected:
    void OnEnable() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnGui() override;
    void OnDisable() override;

private:
    void Finished(float score);
    void ReportRemoteCars() const;

    std::optional<RoomCallbackRegistration> registration;
    engine::Connection spawned;
    engine::Connection finished;
    engine::Handle<PlayerManager> player;
    float sinceSent = 0.0f;
    std::int32_t lastSent = -1;
    bool raceOver = false;
    std::map<std::int32_t, std::int32_t> finalScores;  // by actor number
    std::map<std::int32_t, std::string> nicknames;     // of every player seen in the room, by actor number
    std::set<std::int32_t> carOwners;
};

}  // namespace game
