#pragma once
// Takes the bot from the main menu into an online race as a player would, one press of the menu's own buttons
// per frame: ONLINE, the lobby's LOG IN, the room list's line of the wanted room, paging on to find it (or,
// when the room is not listed, CREATE ROOM with its name and size), the own READY, and, as the room's master once the wanted
// number of players is in and ready, START RACE. It gives up, saying why, when the connection is lost or a
// player leaves the full room before the race starts: nothing would start the race then.

#include <string>

namespace engine {
class Runtime;
}

namespace content {

struct OnlineRacePlan {
    std::string room;    ///< joined when listed, else created
    int players = 2;     ///< the master starts once this many are in the room and ready (2..8)
    std::string nickname = "Bot";
};

class OnlinePilot {
public:
    explicit OnlinePilot(OnlineRacePlan plan) : plan(std::move(plan)) {}

    /// One press at most; call after every frame. True once the race was started for the room.
    bool Step(engine::Runtime& runtime);
    /// Why the pilot gave up, empty while it goes on.
    const std::string& Stuck() const { return stuck; }

private:
    OnlineRacePlan plan;
    bool loggedIn = false;
    bool createNext = false;  // the wanted room was not listed: create it
    bool readied = false;
    bool started = false;
    int framesOnTheList = 0;  // frames the room list was shown without the wanted room
    bool connected = false;   // the client was connected and ready once
    bool roomFilled = false;  // the room held the wanted number of players once
    std::string stuck;
};

}  // namespace content
