#include "content/bot/OnlinePilot.h"

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "game/menu/MainMenuManager.h"
#include "game/online/LobbyMainPanel.h"
#include "game/online/PlayerListEntry.h"
#include "game/online/RoomListEntry.h"
#include "game/online/RoomService.h"
#include "game/online/PagedRoomList.h"

namespace content {
namespace {

/// (frames) how long the room list may show without the wanted room before the pilot creates it.
constexpr int kListPatience = 30;

bool Press(engine::Button* button) {
    if (!button || !button->AcceptsInput()) return false;
    button->PointerClick();
    return true;
}

engine::Button* ButtonIn(const engine::Handle<engine::SceneObject>& panel, std::string_view name) {
    engine::SceneObject* object = panel ? panel->FindChild(name) : nullptr;
    return object ? object->FindComponent<engine::Button>() : nullptr;
}

bool Shown(const engine::Handle<engine::SceneObject>& panel) { return panel && panel->ActiveInHierarchy(); }

}  // namespace

bool OnlinePilot::Step(engine::Runtime& runtime) {
    if (started) return true;
    // The bot logs in under its own name: the lobby's login panel shows only to a client not yet connected.
    multiplayer::RoomClient& client = game::RoomService::Client();
    if (client.Nickname() != plan.nickname) client.SetNickname(plan.nickname);
    game::MainMenuManager* garage = game::MainMenuManager::Instance();
    if (runtime.ActiveScene().BuildIndex() != 1 || !garage) return false;
    if (!Shown(garage->onlineMenu)) {
        // The entrance's ONLINE takes input once the client is connected and ready.
        if (Shown(garage->entranceMenu)) Press(garage->multiplayerButton.Get());
        return false;
    }
    game::LobbyMainPanel* lobby = game::LobbyMainPanel::Instance();
    if (!lobby) return false;
    // Nothing brings back what is lost before the race starts: the bot says so rather than wait for ever.
    if (connected && client.State() == multiplayer::ClientState::Disconnected) {
        stuck = std::string("the connection to the room server was lost before the race started (") +
                multiplayer::DisconnectCauseName(client.LastDisconnectCause()) + ")";
        return false;
    }
    connected = connected || client.IsConnectedAndReady();
    const int inRoom = client.InRoom() ? static_cast<int>(client.PlayerList().size()) : 0;
    if (roomFilled && inRoom < plan.players) {
        stuck = "a player left the room before the race started";
        return false;
    }
    roomFilled = roomFilled || inRoom >= plan.players;

    if (Shown(lobby->LoginPanel)) {
        if (loggedIn) return false;
        if (engine::InputField* name = lobby->PlayerNameInput.Get()) name->SetText(plan.nickname);
        loggedIn = Press(ButtonIn(lobby->LoginPanel, "Login"));
    } else if (Shown(lobby->SelectionPanel)) {
        framesOnTheList = 0;
        Press(ButtonIn(lobby->SelectionPanel, createNext ? "Create Room" : "Room List"));
    } else if (Shown(lobby->RoomListPanel) && lobby->RoomList) {
        game::PagedRoomList& rooms = *lobby->RoomList;
        if (const auto line = rooms.Lines().find(plan.room); line != rooms.Lines().end()) {
            if (engine::SceneObject* object = line->second.Get())
                if (auto* entry = object->FindComponent<game::RoomListEntry>()) Press(entry->JoinRoomButton.Get());
        } else if (rooms.Page() + 1 < rooms.PageCount()) {
            Press(rooms.nextButton.Get());  // the room may be on a later page
        } else if (++framesOnTheList > kListPatience) {
            createNext = true;
            Press(ButtonIn(lobby->RoomListPanel, "Back"));
        }
    } else if (Shown(lobby->CreateRoomPanel)) {
        if (engine::InputField* name = lobby->RoomNameInputField.Get()) name->SetText(plan.room);
        if (engine::SceneObject* size = lobby->CreateRoomPanel->FindChild("Max Players"))
            if (auto* field = size->FindComponent<engine::InputField>()) field->SetText(std::to_string(plan.players));
        // A room of that name made by someone else meanwhile refuses this one: the list is looked at again.
        if (Press(ButtonIn(lobby->CreateRoomPanel, "Create"))) createNext = false;
    } else if (Shown(lobby->InsideRoomPanel)) {
        if (!readied && lobby->PlayerLines())
            if (const auto own = lobby->PlayerLines()->find(client.LocalActorNumber()); own != lobby->PlayerLines()->end())
                if (engine::SceneObject* object = own->second.Get())
                    if (auto* entry = object->FindComponent<game::PlayerListEntry>()) {
                        // The line's button listens from the line's first frame on.
                        if (!entry->IsPlayerReady()) Press(entry->PlayerReadyButton.Get());
                        readied = entry->IsPlayerReady();
                    }
        const bool everybodyIn = static_cast<int>(client.PlayerList().size()) >= plan.players;
        if (readied && everybodyIn && client.IsMasterClient()) started = Press(lobby->StartGameButton.Get());
    }
    return started;
}

}  // namespace content
