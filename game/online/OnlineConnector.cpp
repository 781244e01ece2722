#include "game/online/OnlineConnector.h"

#include <optional>

#include <imgui.h>

#include "engine/core/Handle.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeLocal.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "game/menu/MainMenuManager.h"
#include "game/online/RoomRaceService.h"
#include "game/online/RoomService.h"
#include "kits/mobile/GamesServices.h"

namespace game {
namespace {

constexpr const char* kTag = "online";
constexpr engine::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr engine::Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr engine::Color kGreen{0.0f, 1.0f, 0.0f, 1.0f};
constexpr engine::Color kAmber{1.0f, 0.75f, 0.2f, 1.0f};
// (px) the panel's place: 10 from the left, its 100 tall area lifted over the screens' bottom bars (their
// buttons reach 12 % of the screen's height up), so it neither hides nor swallows their clicks.
constexpr float kReferenceHeight = 1080.0f;  // (pixels) of the screen the panel's sizes are given for
constexpr float kPanelX = 24.0f;
constexpr float kPanelHeight = 160.0f;
constexpr float kFontScale = 1.8f;  // the GUI's font is drawn this much larger on the reference screen
constexpr float kBottomBarShare = 0.12f;

engine::RuntimeLocal<engine::Handle<OnlineConnector>> live;

ImVec4 ToImGui(engine::Color color) { return {color.r, color.g, color.b, color.a}; }

}  // namespace

OnlineConnector* OnlineConnector::Instance() {
    if (!engine::Runtime::HasCurrent()) return nullptr;
    return live->Get();
}

void OnlineConnector::OnCreate() {
    if (Instance() && Instance() != this) {
        // A scene holding a connector was loaded again: the first one stays, with its one connection.
        engine::Runtime::Current().Destroy(Object());
        return;
    }
    *live = engine::Handle<OnlineConnector>(this);
    Object().KeepAcrossLoads();
    // Done once, by the surviving connector only, since a duplicate has already returned above.
    RoomRaceService::InstallFor(RoomService::Client(), dressOtherCars);
}

void OnlineConnector::OnEnable() {
    if (Instance() != this) return;
    RoomService::Client().AddCallbackTarget(*this);
    registered = true;
}

void OnlineConnector::FollowSettings() {
    if (!target || RoomService::Settings() == *target) return;
    multiplayer::RoomClient& client = RoomService::Client();
    if (client.InRoom()) {
        followAfterRoom = true;
        return;
    }
    if (client.State() == multiplayer::ClientState::Disconnected) {
        ConnectNow();
        return;
    }
    reconnect = true;
    client.Disconnect();
}

void OnlineConnector::OnDisable() {
    if (!registered) return;
    if (RoomService::HasClient()) RoomService::Client().RemoveCallbackTarget(*this);
    registered = false;
}

void OnlineConnector::OnFirstFrame() {
    if (Instance() != this) return;
    // Every load after the first replaces a scene.
    sceneLoaded = engine::Runtime::Current().OnSceneLoaded.Connect([](int) { engine::Log::Info(kTag, "Scene Unloaded"); });
    if (RoomService::StaysOffline()) return;  // the Connect button still connects
    ConnectNow();
}

void OnlineConnector::ConnectNow() {
    const multiplayer::ConnectionSettings settings = RoomService::Settings();
    // Remembers what this attempt uses, so FollowSettings can tell a real change from an unrelated
    // one.
    target = settings;
    engine::Log::Info(kTag, "ConnectNow() will now call ConnectUsingSettings() with " + settings.host + ":" +
                                std::to_string(settings.port));
    RoomService::Client().ConnectUsingSettings(settings);
}

void OnlineConnector::OnClickJoinRoom(const std::string& roomName) {
    multiplayer::RoomClient& client = RoomService::Client();
    if (client.InRoom()) return;
    // The lobby is left before the join is requested; a call while already in a room does nothing.
    if (client.InLobby()) client.LeaveLobby();
    client.JoinRoom(roomName);
}

void OnlineConnector::OnFrame() {
    if (Instance() != this) return;
    // The client is serviced first, so the button below reflects the state this pass left behind.
    RoomService::Client().Service();
    UpdateMenuButton();
}

void OnlineConnector::UpdateMenuButton() const {
    MainMenuManager* garage = MainMenuManager::Instance();
    if (!garage) return;
    // The connector outlives the menu, so a newly loaded menu gets its hooks here. Hooks already
    // set are kept, and the lambdas look the client up when called instead of holding on to this
    // object.
    if (!garage->onlineConnected) garage->onlineConnected = [] { return RoomService::Client().IsConnectedAndReady(); };
    if (!garage->loadLevel) garage->loadLevel = [](std::int32_t buildIndex) { RoomService::Client().LoadLevel(buildIndex); };
    if (engine::Button* button = garage->multiplayerButton.Get())
        button->interactable = RoomService::Client().IsConnectedAndReady();
}

ConnectionStatus OnlineConnector::Status() const {
    const multiplayer::RoomClient& client = RoomService::Client();
    const bool ready = client.IsConnectedAndReady();
    const multiplayer::ClientState state = client.State();
    const bool offline = state == multiplayer::ClientState::Disconnected || state == multiplayer::ClientState::Disconnecting;
    ConnectionStatus status;
    // While a connection is being made a retry would only start it again.
    status.showConnectButton = offline;
    if (ready)
        status.lines.push_back({"Online", kGreen});
    else if (offline)
        status.lines.push_back({"Offline", kRed});
    else
        status.lines.push_back({"Connecting...", kAmber});
    if (client.InRoom()) status.lines.push_back({"Players in the room: " + std::to_string(client.PlayerList().size()), kWhite});
    if (ready) status.lines.push_back({"Ping: " + std::to_string(client.PingMs()) + " ms", kWhite});
    return status;
}

bool OnlineConnector::StatusShown() {
    // The online menus only: over a race, an ad or the garage it would cover what the player is looking at.
    const MainMenuManager* garage = MainMenuManager::Instance();
    const engine::SceneObject* online = garage ? garage->onlineMenu.Get() : nullptr;
    return online && online->ActiveInHierarchy();
}

void OnlineConnector::OnGui() {
    if (Instance() != this) return;
    UpdateMenuButton();
    if (!engine::UiSystem::GuiActive() || !StatusShown()) return;
    const ConnectionStatus status = Status();
    const engine::Vec2 screen = engine::Input::ScreenSize();
    // Scaled as the canvases are, by the screen's height.
    const float scale = screen.y / kReferenceHeight;
    ImGui::SetNextWindowPos({kPanelX * scale, screen.y * (1.0f - kBottomBarShare) - kPanelHeight * scale});
    // Only as large as its lines: the window takes the pointer wherever it lies.
    ImGui::Begin("##connection", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::SetWindowFontScale(scale * kFontScale);
    if (status.showConnectButton) {
        ImGui::PushStyleColor(ImGuiCol_Button, ToImGui(kGreen));
        ImGui::PushStyleColor(ImGuiCol_Text, ToImGui({0.0f, 0.0f, 0.0f, 1.0f}));
        const bool pressed = ImGui::Button("Connect");
        ImGui::PopStyleColor(2);
        if (pressed) ConnectNow();
    }
    for (const ConnectionStatus::Line& line : status.lines) ImGui::TextColored(ToImGui(line.color), "%s", line.text.c_str());
    ImGui::End();
}

// --- The service's callbacks ---------------------------------------------------------------------------------

void OnlineConnector::OnConnectedToMasterServer() {
    // A name the player logged in with is kept; the connector's is for a client that has none.
    if (RoomService::Client().Nickname().empty()) {
        const mobile::GamesServices* services = mobile::GamesServices::Current();
        const std::optional<mobile::PlayerAccount> account = services ? services->LastSignedInAccount() : std::nullopt;
        // The signed-in account's display name comes first; without an account, or with an empty
        // name, playerName is used.
        RoomService::Client().SetNickname(account && !account->displayName.empty() ? account->displayName : playerName);
    }
    engine::Log::Info(kTag, "OnConnectedToMaster() was called. Now this client is connected and could join a room.");
}

void OnlineConnector::OnLobbyJoined() { engine::Log::Info(kTag, "OnJoinedLobby(). This client is connected."); }

void OnlineConnector::OnRoomJoined() {
    engine::Log::Info(kTag, "OnJoinedRoom() called. Now this client is in a room. From here on, your game would be running.");
}

void OnlineConnector::OnRandomJoinFailed(std::int16_t /*code*/, const std::string& /*message*/) {
    engine::Log::Info(kTag, "OnJoinRandomFailed() was called. No random room available, so we create one.");
}

void OnlineConnector::OnRoomCreated() { engine::Log::Info(kTag, "New room created."); }

void OnlineConnector::OnRoomCreateFailed(std::int16_t code, const std::string& message) {
    engine::Log::Info(kTag, "New room create failed with error code: " + std::to_string(code) + " " + message);
}

void OnlineConnector::OnRoomLeft() {
    if (!followAfterRoom) return;
    followAfterRoom = false;
    FollowSettings();
}

void OnlineConnector::OnDisconnected(multiplayer::DisconnectCause cause) {
    engine::Log::Info(kTag, std::string("OnDisconnected(") + multiplayer::DisconnectCauseName(cause) + ")");
    if (reconnect) {
        // Cleared before connecting, so one settings change causes one reconnect. If that attempt
        // fails too, the next OnDisconnected does not retry, and the Connect button remains.
        reconnect = false;
        ConnectNow();
    }
}

}  // namespace game
