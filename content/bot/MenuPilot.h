#pragma once
// Goes through the main menu as a player would, one press of the menu's own buttons per frame: PLAY, the
// arrows until the wanted car is on show, SELECT, OFFLINE, the wanted track's card, RACE. The wanted car is
// the stored choice when it is owned, else car 0; the wanted track is the one asked for, else the stored one.

#include <optional>
#include <string>

namespace engine {
class Runtime;
}

namespace content {

class MenuPilot {
public:
    /// `track`: the build index to pick; none keeps the stored choice.
    explicit MenuPilot(std::optional<int> track) : track(track) {}

    /// One press at most; call after every frame, it acts only while the garage is the active scene. True once
    /// RACE was pressed.
    bool Step(engine::Runtime& runtime);
    /// Why the pilot stopped short of the race, empty while it goes on.
    const std::string& Stuck() const { return stuck; }

private:
    bool Press(engine::Runtime& runtime, const char* panel, const std::string& button);

    std::optional<int> track;
    std::optional<int> wantedCar;
    bool trackPicked = false;
    bool raceRequested = false;
    std::string stuck;
};

}  // namespace content
