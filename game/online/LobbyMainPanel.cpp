/*
 * Runs the online lobby as a set of panels driven from two sides: button handlers send requests to
 * the room client, and the client's callbacks switch panels and update the player lines when the
 * answer comes. Callbacks arrive only while the registration made in OnEnable exists, so OnEnable
 * also corrects what went stale in between. joinedFromList remembers where a room was entered
 * from, and playerListEntries holds the lines by actor number. The start button follows
 * CheckPlayersReady, recomputed as players come, go and change their properties.
 */
#include "game/online/LobbyMainPanel.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/TextLabel.h"
#include "game/menu/MainMenuManager.h"
#include "game/online/CarLook.h"
#include "game/online/PlayerListEntry.h"
#include "game/online/PagedRoomList.h"
#include "kits/multiplayer/ProtocolNames.h"

namespace game {
namespace {

constexpr const char* kTag = "online";
// Bounds for a typed player count; the upper one is also the size of the room made when no random
// room could be joined.
constexpr std::uint8_t kFewestPlayers = 2;
constexpr std::uint8_t kMostPlayers = 8;

void Destroy(const engine::Handle<engine::SceneObject>& line) {
    if (engine::SceneObject* object = line.Get()) engine::Runtime::Current().Destroy(*object);
}

}  // namespace

// Both ends of the range are included, so the name always ends in four digits, as in "Room 4821".
std::string LobbyMainPanel::RandomName(const char* prefix) {
    return prefix + std::to_string(std::uniform_int_distribution<int>(1000, 9999)(names));
}

void LobbyMainPanel::OnCreate() {
    instance.Set(this);
    RoomService::Client().SetAutomaticSceneSync(true);
    if (engine::InputField* field = PlayerNameInput.Get()) field->SetText(RandomName("Player "));
    if (engine::InputField* field = RoomNameInputField.Get()) field->SetText(RandomName("Room "));
    // A menu loaded while the client is still connected skips the login.
    SetActivePanel(RoomService::Client().IsConnectedAndReady() ? SelectionPanel.Get() : LoginPanel.Get());
}

// The lobby hears the client only while its panel shows: it catches up with what happened meanwhile.
void LobbyMainPanel::OnEnable() {
    registration.emplace(*this);
    const multiplayer::RoomClient& client = RoomService::Client();
    if (!client.IsConnected()) {
        // A disconnect that came while the lobby was disabled was not heard, so the clean-up of
        // OnDisconnected is repeated here; only the panel can differ, as a new connection may be
        // under way.
        DropPlayerLines();
        OnLobbyLeft();
        joinedFromList = false;
        SetActivePanel(client.State() == multiplayer::ClientState::Connecting ? ConnectingPanel.Get() : LoginPanel.Get());
    } else if (Shown(ConnectingPanel) || Shown(LoginPanel)) {
        // Connected, yet still on a panel from before the welcome: OnConnectedToMasterServer was
        // missed. Other panels stay as they are.
        SetActivePanel(SelectionPanel.Get());
    }
}

// Panels are matched by name, not by address, so another object with the same name selects the
// lobby's panel too. A null panel hides all seven.
void LobbyMainPanel::SetActivePanel(const engine::SceneObject* panel) {
    for (const auto* each : {&ConnectingPanel, &LoginPanel, &SelectionPanel, &CreateRoomPanel, &JoinRandomRoomPanel,
                             &RoomListPanel, &InsideRoomPanel})
        if (engine::SceneObject* object = each->Get()) object->SetActive(panel && object->Name() == panel->Name());
}

bool LobbyMainPanel::Shown(const engine::Handle<engine::SceneObject>& panel) const {
    const engine::SceneObject* object = panel.Get();
    return object && object->ActiveSelf();
}

// --- Buttons -------------------------------------------------------------------------------------------------

void LobbyMainPanel::OnLoginButtonClicked() {
    multiplayer::RoomClient& client = RoomService::Client();
    if (client.State() == multiplayer::ClientState::ConnectedToMaster) return;
    const engine::InputField* field = PlayerNameInput.Get();
    const std::string name = field ? field->Text() : std::string();
    if (name.empty()) {
        engine::Log::Error(kTag, "Player Name is invalid.");
        return;
    }
    client.SetNickname(name);
    // The panel changes only when the attempt has started; otherwise the login stays for another
    // try.
    if (client.ConnectUsingSettings(RoomService::Settings())) SetActivePanel(ConnectingPanel.Get());
}

// Anything but a whole number that fits 0..255 counts as 0 and ends as the lower bound: "5" gives
// 5, "12" gives 8, and "300", "4a" or an empty text give 2. The end check catches "4a", where
// from_chars itself succeeds with 4.
std::uint8_t LobbyMainPanel::MaxPlayersFrom(const std::string& typed) {
    std::uint8_t value = 0;
    const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), value);
    if (error != std::errc() || end != typed.data() + typed.size()) value = 0;
    return std::clamp(value, kFewestPlayers, kMostPlayers);
}

void LobbyMainPanel::OnCreateRoomButtonClicked() {
    const engine::InputField* field = RoomNameInputField.Get();
    std::string roomName = field ? field->Text() : std::string();
    if (roomName.empty()) roomName = RandomName("Room ");
    const engine::InputField* typed = MaxPlayersInput.Get();
    multiplayer::RoomOptions options;
    options.maxPlayers = MaxPlayersFrom(typed ? typed->Text() : std::string());
    // No panel changes here: OnRoomJoined or OnRoomCreateFailed does that when the answer arrives.
    RoomService::Client().CreateRoom(roomName, options);
}

// A request the client refuses (busy leaving a room, say) leaves the panel as it is: no panel waits for an
// answer that will not come.
void LobbyMainPanel::OnJoinRandomRoomButtonClicked() {
    if (RoomService::Client().JoinRandomRoom()) SetActivePanel(JoinRandomRoomPanel.Get());
}

void LobbyMainPanel::OnRoomListButtonClicked() {
    multiplayer::RoomClient& client = RoomService::Client();
    // A client already in the lobby goes straight to the list; JoinLobby is not asked again.
    if (!client.InLobby() && !client.JoinLobby()) return;
    SetActivePanel(RoomListPanel.Get());
}

void LobbyMainPanel::OnBackButtonClicked() {
    multiplayer::RoomClient& client = RoomService::Client();
    if (client.InLobby()) client.LeaveLobby();
    // Cleared so that the next OnConnectedToMasterServer does not send the player to the room
    // list.
    joinedFromList = false;
    SetActivePanel(SelectionPanel.Get());
}

void LobbyMainPanel::OnLeaveGameButtonClicked() {
    multiplayer::RoomClient& client = RoomService::Client();
    // The lines go at once, without waiting for OnRoomLeft, which then finds none left to destroy.
    DropPlayerLines();
    if (client.InRoom()) client.LeaveRoom(/*becomeInactive=*/true);
    // With no connection no welcome will follow, so the flag is cleared here; otherwise it is kept
    // for OnConnectedToMasterServer, which uses it up.
    if (!client.IsConnected()) {
        joinedFromList = false;
        SetActivePanel(LoginPanel.Get());
        return;
    }
    // The room list fills again once the server confirms (OnConnectedToMasterServer joins the lobby).
    SetActivePanel(joinedFromList ? RoomListPanel.Get() : SelectionPanel.Get());
}

bool LobbyMainPanel::Back() {
    if (Shown(InsideRoomPanel)) {
        OnLeaveGameButtonClicked();
        return true;
    }
    if (Shown(CreateRoomPanel) || Shown(RoomListPanel) || Shown(JoinRandomRoomPanel)) {
        OnBackButtonClicked();
        return true;
    }
    // Login, connecting and selection have no step back within the lobby.
    return false;
}

void LobbyMainPanel::OnStartGameButtonClicked() {
    // Pressed by whoever can reach the button: only a master whose room is ready takes the room along.
    if (!CheckPlayersReady()) {
        engine::Log::Warning(kTag, "The race starts only from the room's master once every player is ready");
        return;
    }
    multiplayer::RoomClient& client = RoomService::Client();
    // Nobody joins a race under way.
    client.SetRoomOpen(false);
    if (MainMenuManager* garage = MainMenuManager::Instance()) garage->OpenScene();
}

void LobbyMainPanel::LocalPlayerPropertiesUpdated() { UpdateStartButton(); }

// --- Room list -----------------------------------------------------------------------------------------------

void LobbyMainPanel::OnRoomListChanged(const std::vector<multiplayer::RoomInfo>& rooms) {
    if (PagedRoomList* list = RoomList.Get()) list->Update(rooms);
}

void LobbyMainPanel::OnLobbyLeft() {
    if (PagedRoomList* list = RoomList.Get()) list->Clear();
}

// --- Connection and matchmaking ------------------------------------------------------------------------------

void LobbyMainPanel::OnConnectedToMasterServer() {
    // Welcomed, or back from a room: to the list the room was joined from, else to the selection.
    if (std::exchange(joinedFromList, false) && RoomService::Client().JoinLobby()) {
        // std::exchange cleared the flag while reading it, so it steers one return only; a refused
        // JoinLobby falls through to the selection.
        SetActivePanel(RoomListPanel.Get());
        return;
    }
    SetActivePanel(SelectionPanel.Get());
}

void LobbyMainPanel::OnDisconnected(multiplayer::DisconnectCause) {
    DropPlayerLines();
    OnLobbyLeft();
    joinedFromList = false;
    SetActivePanel(LoginPanel.Get());
}

void LobbyMainPanel::OnRoomCreateFailed(std::int16_t, const std::string&) { SetActivePanel(SelectionPanel.Get()); }

void LobbyMainPanel::OnRoomJoinFailed(std::int16_t, const std::string&) { SetActivePanel(SelectionPanel.Get()); }

void LobbyMainPanel::OnRandomJoinFailed(std::int16_t, const std::string&) {
    // With no room to join, one is opened for others instead, at full size. The panel stays as it
    // is until OnRoomJoined or OnRoomCreateFailed.
    multiplayer::RoomOptions options;
    options.maxPlayers = kMostPlayers;
    RoomService::Client().CreateRoom(RandomName("Room "), options);
}

// --- In the room ---------------------------------------------------------------------------------------------

void LobbyMainPanel::AddPlayerLine(const multiplayer::Player& player, bool withReadyMark) {
    engine::SceneObject* panel = InsideRoomPanel.Get();
    // Without the map nothing is created, so no line can exist that DropPlayerLines would not
    // find.
    if (!panel || !PlayerListEntryTemplate || !playerListEntries) return;
    PlayerListEntry& line = PlayerListEntryTemplate(*panel, static_cast<int>(playerListEntries->size()));
    line.Initialize(player.actorNumber, player.nickname);
    if (withReadyMark && multiplayer::HasProperty(player.customProperties, multiplayer::kPlayerReadyKey))
        line.SetPlayerReady(multiplayer::PropertyBool(player.customProperties, multiplayer::kPlayerReadyKey));
    (*playerListEntries)[player.actorNumber] = engine::Handle<engine::SceneObject>(&line.Object());
}

void LobbyMainPanel::OnRoomJoined() {
    // Must be read before SetActivePanel hides the room list.
    joinedFromList = Shown(RoomListPanel);
    SetActivePanel(InsideRoomPanel.Get());
    // Lines of an earlier room go first; the fresh map is needed because AddPlayerLine ignores
    // calls without one.
    DropPlayerLines();
    playerListEntries.emplace();
    multiplayer::RoomClient& client = RoomService::Client();
    if (engine::TextLabel* title = InsideRoomTitle.Get(); title && client.CurrentRoom())
        title->text = "IN " + client.CurrentRoom()->name;
    // Players already here may have set their mark before; one who arrives later gets it through
    // OnPlayerPropertiesChanged.
    for (const multiplayer::Player* player : client.PlayerList()) AddPlayerLine(*player, /*withReadyMark=*/true);
    UpdateStartButton();
    // The others' races paint this player's car as the garage does.
    multiplayer::PropertyTable own = CarLook::OfSelectedCar().ToProperties();
    // Added to the look so that both go out in one call.
    own[std::string(multiplayer::kPlayerLoadedLevelKey)] = false;
    client.SetLocalPlayerProperties(own);
}

void LobbyMainPanel::OnRoomLeft() { DropPlayerLines(); }

void LobbyMainPanel::DropPlayerLines() {
    // The objects must be destroyed while the map still knows them; resetting it alone drops just
    // the handles.
    if (playerListEntries)
        for (const auto& [actor, line] : *playerListEntries) Destroy(line);
    playerListEntries.reset();
}

void LobbyMainPanel::OnPlayerJoined(const multiplayer::Player& player) {
    AddPlayerLine(player, /*withReadyMark=*/false);
    UpdateStartButton();
}

void LobbyMainPanel::OnPlayerLeft(const multiplayer::Player& player) {
    if (playerListEntries)
        if (const auto it = playerListEntries->find(player.actorNumber); it != playerListEntries->end()) {
            Destroy(it->second);
            playerListEntries->erase(it);
        }
    // The one who left may have been the last who was not ready.
    UpdateStartButton();
}

void LobbyMainPanel::OnMasterChanged(const multiplayer::Player& newMaster) {
    // Only the master can start the race, so a client that has just become master may now need the
    // button.
    if (newMaster.actorNumber == RoomService::Client().LocalActorNumber()) UpdateStartButton();
}

void LobbyMainPanel::OnPlayerPropertiesChanged(const multiplayer::Player& player, const multiplayer::PropertyTable& changes) {
    if (!playerListEntries) playerListEntries.emplace();
    // The mark follows the ready key in the changes, so other updates, such as a new paint, leave
    // it alone.
    if (const auto it = playerListEntries->find(player.actorNumber);
        it != playerListEntries->end() && multiplayer::HasProperty(changes, multiplayer::kPlayerReadyKey))
        if (engine::SceneObject* line = it->second.Get())
            if (auto* entry = line->FindComponent<PlayerListEntry>())
                entry->SetPlayerReady(multiplayer::PropertyBool(changes, multiplayer::kPlayerReadyKey));
    // Computed from the client's player list, not from the lines, so it does not depend on a line
    // being found.
    UpdateStartButton();
}

bool LobbyMainPanel::CheckPlayersReady() const {
    const multiplayer::RoomClient& client = RoomService::Client();
    if (!client.IsMasterClient()) return false;
    const auto players = client.PlayerList();
    return std::all_of(players.begin(), players.end(), [](const multiplayer::Player* player) {
        // A player who never set the key counts as not ready.
        return multiplayer::HasProperty(player->customProperties, multiplayer::kPlayerReadyKey) &&
               multiplayer::PropertyBool(player->customProperties, multiplayer::kPlayerReadyKey);
    });
}

void LobbyMainPanel::UpdateStartButton() {
    if (engine::Button* button = StartGameButton.Get()) button->Object().SetActive(CheckPlayersReady());
}

}  // namespace game
