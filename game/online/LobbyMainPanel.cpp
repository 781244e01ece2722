#include "game/online/LobbyMainPanel.h"

#include <algorithm>
#include <charconv>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/TextLabel.h"
#include "game/menu/MainMenuManager.h"
#include "game/online/PlayerListEntry.h"
#include "game/online/RoomListEntry.h"

namespace game {
namespace {

constexpr const char* kTag = "online";
constexpr std::uint8_t kFewestPlayers = 2;
constexpr std::uint8_t kMostPlayers = 8;
constexpr std::string_view kReadyKey = "IsPlayerReady";

void Destroy(const engine::Handle<engine::SceneObject>& line) {
    if (engine::SceneObject* object = line.Get()) engine::Runtime::Current().Destroy(*object);
}

}  // namespace

std::string LobbyMainPanel::RandomName(const char* prefix) {
    return prefix + std::to_string(std::uniform_int_distribution<int>(1000, 9999)(names));
}

void LobbyMainPanel::OnCreate() {
    instance.Set(this);
    RoomService::Client().SetAutomaticSceneSync(true);
    if (engine::InputField* field = PlayerNameInput.Get()) field->SetText(RandomName("Player "));
    if (engine::InputField* field = RoomNameInputField.Get()) field->SetText(RandomName("Room "));
    SetActivePanel(RoomService::Client().IsConnectedAndReady() ? SelectionPanel.Get() : LoginPanel.Get());
}

void LobbyMainPanel::SetActivePanel(const engine::SceneObject* panel) {
    for (const auto* each : {&ConnectingPanel, &LoginPanel, &SelectionPanel, &CreateRoomPanel, &JoinRandomRoomPanel,
                             &RoomListPanel, &InsideRoomPanel})
        if (engine::SceneObject* object = each->Get()) object->SetActive(panel && object->Name() == panel->Name());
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
    client.ConnectUsingSettings(RoomService::Settings());
}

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
    const engine::TextLabel* typed = MaxPlayersInput.Get();
    multiplayer::RoomOptions options;
    options.maxPlayers = MaxPlayersFrom(typed ? typed->text : std::string());
    RoomService::Client().CreateRoom(roomName, options);
}

void LobbyMainPanel::OnJoinRandomRoomButtonClicked() {
    SetActivePanel(JoinRandomRoomPanel.Get());
    RoomService::Client().JoinRandomRoom();
}

void LobbyMainPanel::OnRoomListButtonClicked() {
    multiplayer::RoomClient& client = RoomService::Client();
    if (!client.InLobby()) client.JoinLobby();
    SetActivePanel(RoomListPanel.Get());
}

void LobbyMainPanel::OnBackButtonClicked() {
    multiplayer::RoomClient& client = RoomService::Client();
    if (client.InLobby()) client.LeaveLobby();
    SetActivePanel(SelectionPanel.Get());
}

void LobbyMainPanel::OnLeaveGameButtonClicked() { RoomService::Client().LeaveRoom(/*becomeInactive=*/true); }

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

void LobbyMainPanel::ClearRoomListView() {
    for (const auto& [name, line] : roomListEntries) Destroy(line);
    roomListEntries.clear();
}

void LobbyMainPanel::OnRoomListChanged(const std::vector<multiplayer::RoomInfo>& rooms) {
    ClearRoomListView();
    for (const multiplayer::RoomInfo& room : rooms) {
        if (!room.open || !room.visible || room.removedFromList)
            cachedRoomList.erase(room.name);
        else
            cachedRoomList[room.name] = room;
    }
    engine::SceneObject* content = RoomListContent.Get();
    if (!content || !RoomListEntryTemplate) return;
    int row = 0;
    for (const auto& [name, room] : cachedRoomList) {
        RoomListEntry& line = RoomListEntryTemplate(*content, row++);
        line.Initialize(room.name, room.playerCount, room.maxPlayers);
        roomListEntries[name] = engine::Handle<engine::SceneObject>(&line.Object());
    }
}

void LobbyMainPanel::OnLobbyLeft() {
    cachedRoomList.clear();
    ClearRoomListView();
}

// --- Matchmaking ---------------------------------------------------------------------------------------------

void LobbyMainPanel::OnConnectedToMasterServer() { SetActivePanel(SelectionPanel.Get()); }

void LobbyMainPanel::OnRoomCreateFailed(std::int16_t, const std::string&) { SetActivePanel(SelectionPanel.Get()); }

void LobbyMainPanel::OnRoomJoinFailed(std::int16_t, const std::string&) { SetActivePanel(SelectionPanel.Get()); }

void LobbyMainPanel::OnRandomJoinFailed(std::int16_t, const std::string&) {
    multiplayer::RoomOptions options;
    options.maxPlayers = kMostPlayers;
    RoomService::Client().CreateRoom(RandomName("Room "), options);
}

// --- In the room ---------------------------------------------------------------------------------------------

void LobbyMainPanel::AddPlayerLine(const multiplayer::Player& player, bool withReadyMark) {
    engine::SceneObject* panel = InsideRoomPanel.Get();
    if (!panel || !PlayerListEntryTemplate || !playerListEntries) return;
    PlayerListEntry& line = PlayerListEntryTemplate(*panel, static_cast<int>(playerListEntries->size()));
    line.Initialize(player.actorNumber, player.nickname);
    if (withReadyMark && multiplayer::HasProperty(player.customProperties, kReadyKey))
        line.SetPlayerReady(multiplayer::PropertyBool(player.customProperties, kReadyKey));
    (*playerListEntries)[player.actorNumber] = engine::Handle<engine::SceneObject>(&line.Object());
}

void LobbyMainPanel::OnRoomJoined() {
    SetActivePanel(InsideRoomPanel.Get());
    if (!playerListEntries) playerListEntries.emplace();
    multiplayer::RoomClient& client = RoomService::Client();
    for (const multiplayer::Player* player : client.PlayerList()) AddPlayerLine(*player, /*withReadyMark=*/true);
    UpdateStartButton();
    client.SetLocalPlayerProperties({{"PlayerLoadedLevel", false}});
}

void LobbyMainPanel::OnRoomLeft() {
    SetActivePanel(SelectionPanel.Get());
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
    UpdateStartButton();
}

void LobbyMainPanel::OnMasterChanged(const multiplayer::Player& newMaster) {
    if (newMaster.actorNumber == RoomService::Client().LocalActorNumber()) UpdateStartButton();
}

void LobbyMainPanel::OnPlayerPropertiesChanged(const multiplayer::Player& player, const multiplayer::PropertyTable& changes) {
    if (!playerListEntries) playerListEntries.emplace();
    if (const auto it = playerListEntries->find(player.actorNumber);
        it != playerListEntries->end() && multiplayer::HasProperty(changes, kReadyKey))
        if (engine::SceneObject* line = it->second.Get())
            if (auto* entry = line->FindComponent<PlayerListEntry>())
                entry->SetPlayerReady(multiplayer::PropertyBool(changes, kReadyKey));
    UpdateStartButton();
}

bool LobbyMainPanel::CheckPlayersReady() const {
    const multiplayer::RoomClient& client = RoomService::Client();
    if (!client.IsMasterClient()) return false;
    const auto players = client.PlayerList();
    return std::all_of(players.begin(), players.end(), [](const multiplayer::Player* player) {
        return multiplayer::HasProperty(player->customProperties, kReadyKey) &&
               multiplayer::PropertyBool(player->customProperties, kReadyKey);
    });
}

void LobbyMainPanel::UpdateStartButton() {
    if (engine::Button* button = StartGameButton.Get()) button->Object().SetActive(CheckPlayersReady());
}

}  // namespace game
