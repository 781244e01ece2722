#pragma once
// The runtime's one client of the room service and where it connects to: the online components of the menu
// and the race share it, and it lives as long as the runtime, across every scene load.

#include <memory>

#include "kits/multiplayer/ConnectionSettings.h"
#include "kits/multiplayer/RoomClient.h"

namespace game {

class RoomService {
public:
    /// The current runtime's client; an ENet client is made on first use.
    static multiplayer::RoomClient& Client();
    /// Replaces the runtime's client (a test's, over its own transport); nullptr drops it.
    static void Install(std::unique_ptr<multiplayer::RoomClient> client);
    /// Whether this runtime has a client yet, without making one.
    static bool HasClient();

    /// The server to connect to: the save's settings unless the command line named one.
    static multiplayer::ConnectionSettings Settings();
    /// Overrides the save's settings for this run (the command line's --connect).
    static void OverrideSettings(const multiplayer::ConnectionSettings& settings);

    /// Keeps this runtime off the room server unless something asks for it by name (a connect button): the menu
    /// does not connect at start. A headless run that does not race online has no use for the connection, and
    /// would otherwise read its socket every frame.
    static void StayOffline();
    /// Whether StayOffline was called for this runtime.
    static bool StaysOffline();
};

}  // namespace game
