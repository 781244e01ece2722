#pragma once
// What the game cannot start a race without, checked before the first frame: the input map, the car catalogue,
// the car the save has chosen and the track. Everything else has safe defaults and only warns.

#include <string>
#include <vector>

namespace engine {
class Runtime;
}

namespace app {

/// One sentence per missing piece (the resources' own warnings name the files); empty when the race can start.
/// Reads the chosen car from the open save.
std::vector<std::string> MissingBeforeTheRace();

/// After the track scene was built: a sentence when it came out without its race controller, which is what a
/// track whose data could not be read or used gives; empty otherwise.
std::string MissingInTheTrack(engine::Runtime& runtime, int trackBuildIndex);

}  // namespace app
