#pragma once
// Every name the games of a room agree on over the wire: the player property keys, the room property keys, the
// codes of the room events and the keys of their contents, the resources paths of networked objects. This is the
// one place to add one. The messages themselves are told apart by their type byte (Protocol.h), not by a name.
//
// These spellings and codes are the wire: a game that spells one differently, or gives a code another meaning,
// cannot race with the games already out there. None of them changes unless kProtocolVersion changes with it.

#include <cstdint>
#include <string_view>

namespace multiplayer {

// --- Player properties the server keeps for itself: a player or a master writing one is refused ---------------
inline constexpr std::string_view kScoreKey = "score";  ///< a player's score (int), written through SetScore

// --- Player properties the game's clients share; the server only relays them -----------------------------------
/// (bool) The lobby's ready mark; the master's start button shows once every player's is true.
inline constexpr std::string_view kPlayerReadyKey = "IsPlayerReady";
/// (int) 3, shared when the player's own lobby line first shows; no game reads it yet.
inline constexpr std::string_view kPlayerLivesKey = "PlayerLives";
/// (bool) False from joining a room, true once the race's track is loaded.
inline constexpr std::string_view kPlayerLoadedLevelKey = "PlayerLoadedLevel";
/// (int) The car's body paint: red, green, blue, alpha at 8 bits each, red highest.
inline constexpr std::string_view kCarPaintKey = "CarPaint";
/// (int) The car's wheel set: an index into the wheel catalogue, -1 for the car's own wheels.
inline constexpr std::string_view kCarWheelKey = "CarWheel";

// --- Room properties: the game sets none so far ------------------------------------------------------------------

// --- Room events -------------------------------------------------------------------------------------------------
/// A player's race is over; sent reliably, its content holds kFinishPointsKey.
inline constexpr std::uint8_t kFinishEventCode = 1;
/// (int) The finish event's final score, in whole points.
inline constexpr std::string_view kFinishPointsKey = "points";

// --- Networked objects -------------------------------------------------------------------------------------------
/// A networked car's resources path is this folder and the car object's name, e.g. "NetworkedCars/Quillon".
inline constexpr std::string_view kNetworkedCarsFolder = "NetworkedCars/";

}  // namespace multiplayer
