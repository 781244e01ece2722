#pragma once
// The one long-lived link between the game and the room service: connects as the game starts, services the
// client every frame, logs each connection and matchmaking callback, keeps the menu's ONLINE button usable
// only while the client is connected and ready, and draws a small status panel with a "Connect" retry in the
// online menus.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/online/RoomRaceService.h"
#include "kits/multiplayer/ConnectionSettings.h"
#include "kits/multiplayer/RoomCallbacks.h"

namespace game {

/// What the status panel shows, top to bottom; worked out headless too, drawn only with a window.
struct ConnectionStatus {
    struct Line {
        std::string text;
        engine::Color color;
    };
    bool showConnectButton = false;  ///< green "Connect" above the lines, while offline
    std::vector<Line> lines;
};

class OnlineConnector : public engine::Component, public multiplayer::RoomCallbacks {
public:
    /// The live connector of this runtime, or nullptr.
    static OnlineConnector* Instance();

    /// The nickname the client takes once connected when the player is not signed in to the games services;
    /// signed in, the account's name is taken, so the players of a room can tell each other apart.
    std::string playerName = "Player";
    /// Makes the other players' cars visible in a race; set by the scene before the connector starts.
    RoomRaceService::CarDresser dressOtherCars;

    void Connect() { ConnectNow(); }
    /// Asks the client to connect with the stored settings; the outcome comes through the callbacks.
    void ConnectNow();
    /// A room list entry was clicked: leaves the lobby and joins that room.
    void OnClickJoinRoom(const std::string& roomName);
    /// The options named another room server (RoomService::Settings changed): connects there, leaving the old one
    /// first; nothing happens while the settings still name the server asked for. A room's race keeps the server
    /// it runs on, and the connection moves once the room is left.
    void FollowSettings();

    /// In the player's words: "Online", "Connecting..." or "Offline", the room's player count, the ping.
    ConnectionStatus Status() const;
    /// The panel is drawn now: only while an online menu is open.
    static bool StatusShown();

    void OnConnectedToMasterServer() override;
    void OnLobbyJoined() override;
    void OnRoomJoined() override;
    void OnRandomJoinFailed(std::int16_t code, const std::string& message) override;
    void OnRoomCreated() override;
    void OnRoomCreateFailed(std::int16_t code, const std::string& message) override;
    void OnRoomLeft() override;
    void OnDisconnected(multiplayer::DisconnectCause cause) override;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnGui() override;
    void OnDisable() override;

private:
    void UpdateMenuButton() const;

    bool registered = false;
    std::optional<multiplayer::ConnectionSettings> target;  ///< where the last connection was asked to go
    bool reconnect = false;  ///< connect again once the old connection is closed
    bool followAfterRoom = false;  ///< the settings changed in a room: follow them once it is left
    engine::Connection sceneLoaded;
};

}  // namespace game
