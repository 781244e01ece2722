#pragma once
// The main menu's online lobby: log in under a name, create a room or join one (at random or from the list),
// see who is in the room with their colours and ready marks, and, as the room's master once everybody is
// ready, start the race for the whole room. Seven panels, exactly one shown at a time; BACK steps out of the
// room or a sub-panel, and a lost connection returns to the login.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Instance.h"
#include "game/online/RoomCallbackRegistration.h"

namespace engine {
class Button;
class InputField;
class SceneObject;
class TextLabel;
}  // namespace engine

namespace game {

class PlayerListEntry;
class PagedRoomList;

class LobbyMainPanel : public engine::Component, public multiplayer::RoomCallbacks {
public:
    /// The lobby of the loaded menu, or nullptr.
    static LobbyMainPanel* Instance() { return instance.Get(); }

    engine::Handle<engine::SceneObject> ConnectingPanel;
    engine::Handle<engine::SceneObject> LoginPanel;
    engine::Handle<engine::InputField> PlayerNameInput;
    engine::Handle<engine::SceneObject> SelectionPanel;
    engine::Handle<engine::SceneObject> CreateRoomPanel;
    engine::Handle<engine::InputField> RoomNameInputField;
    engine::Handle<engine::InputField> MaxPlayersInput;  ///< the typed maximum number of players
    engine::Handle<engine::SceneObject> JoinRandomRoomPanel;
    engine::Handle<engine::SceneObject> RoomListPanel;
    engine::Handle<PagedRoomList> RoomList;  ///< on the room list panel; fed with the lobby's room lists
    engine::Handle<engine::SceneObject> InsideRoomPanel;  ///< also the parent of the player lines
    engine::Handle<engine::TextLabel> InsideRoomTitle;    ///< names the room
    engine::Handle<engine::Button> StartGameButton;
    std::function<PlayerListEntry&(engine::SceneObject& parent, int row)> PlayerListEntryTemplate;

    void OnLoginButtonClicked();
    void OnCreateRoomButtonClicked();
    void OnJoinRandomRoomButtonClicked();
    void OnRoomListButtonClicked();
    void OnBackButtonClicked();
    /// Leaves the room for where it was joined from: the room list, or the selection. The view leaves at once,
    /// so a connection that died unnoticed does not hold the player in the room until it times out.
    void OnLeaveGameButtonClicked();
    /// The menu's BACK while the online panel shows: one step out (the room, a sub-panel). False when the lobby
    /// has no step left and the menu goes back itself.
    bool Back();
    void OnStartGameButtonClicked();
    /// Shows exactly that one of the seven panels: the switcher of the lobby's panels, also for the online
    /// menu's canvas that shares two of them.
    void ShowPanel(const engine::SceneObject& panel) { SetActivePanel(&panel); }
    /// The own player line changed the local player's properties.
    void LocalPlayerPropertiesUpdated();

    /// The typed maximum as the room gets it: a number 0..255 (0 when it is none), clamped to 2..8.
    static std::uint8_t MaxPlayersFrom(const std::string& typed);
    /// Every player of the room is ready and this client is its master.
    bool CheckPlayersReady() const;
    /// The player lines shown now, by actor number; none outside a room.
    const std::optional<std::map<std::int32_t, engine::Handle<engine::SceneObject>>>& PlayerLines() const {
        return playerListEntries;
    }

    void OnConnectedToMasterServer() override;
    void OnDisconnected(multiplayer::DisconnectCause cause) override;
    void OnRoomListChanged(const std::vector<multiplayer::RoomInfo>& rooms) override;
    void OnLobbyLeft() override;
    void OnRoomCreateFailed(std::int16_t code, const std::string& message) override;
    void OnRoomJoinFailed(std::int16_t code, const std::string& message) override;
    void OnRandomJoinFailed(std::int16_t code, const std::string& message) override;
    void OnRoomJoined() override;
    void OnRoomLeft() override;
    void OnPlayerJoined(const multiplayer::Player& player) override;
    void OnPlayerLeft(const multiplayer::Player& player) override;
    void OnMasterChanged(const multiplayer::Player& newMaster) override;
    void OnPlayerPropertiesChanged(const multiplayer::Player& player, const multiplayer::PropertyTable& changes) override;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override { registration.reset(); }

private:
    void SetActivePanel(const engine::SceneObject* panel);
    bool Shown(const engine::Handle<engine::SceneObject>& panel) const;
    void DropPlayerLines();
    void AddPlayerLine(const multiplayer::Player& player, bool withReadyMark);
    void UpdateStartButton();
    std::string RandomName(const char* prefix);

    bool joinedFromList = false;  // the room was joined from the room list, where leaving it returns
    std::optional<std::map<std::int32_t, engine::Handle<engine::SceneObject>>> playerListEntries;
    std::optional<RoomCallbackRegistration> registration;
    // Names only: a generator of the lobby's own, so the race's seeded randomness is not drawn from.
    std::minstd_rand names{std::random_device{}()};

    static inline engine::InstanceCache<LobbyMainPanel> instance;
};

}  // namespace game
