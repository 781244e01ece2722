#include "game/online/RoomService.h"

#include <optional>

#include "engine/core/Runtime.h"
#include "engine/core/RuntimeLocal.h"
#include "kits/mobile/PlayerKey.h"

namespace game {
namespace {

struct ServiceState {
    std::unique_ptr<multiplayer::RoomClient> client;
    std::optional<multiplayer::ConnectionSettings> overridden;
    bool offline = false;
};

engine::RuntimeLocal<ServiceState> service;

}  // namespace

multiplayer::RoomClient& RoomService::Client() {
    ServiceState& state = *service;
    if (!state.client) {
        auto client = std::make_unique<multiplayer::RoomClient>();
        // The room server holds the player's names for the save's key.
        if (const std::optional<mobile::PlayerKey> key = mobile::PlayerKey::StoredOrMade()) client->SetPlayerKey(*key);
        Install(std::move(client));
    }
    return *state.client;
}

void RoomService::Install(std::unique_ptr<multiplayer::RoomClient> client) {
    // The master's level loads take the room along, and what waits for a scene is delivered once it is there.
    if (client) client->FollowRuntimeScenes(engine::Runtime::Current());
    service->client = std::move(client);
}

bool RoomService::HasClient() { return service->client != nullptr; }

multiplayer::ConnectionSettings RoomService::Settings() {
    const ServiceState& state = *service;
    return state.overridden ? *state.overridden : multiplayer::ConnectionSettings::FromPreferences();
}

void RoomService::OverrideSettings(const multiplayer::ConnectionSettings& settings) { service->overridden = settings; }

void RoomService::StayOffline() { service->offline = true; }

bool RoomService::StaysOffline() { return service->offline; }

}  // namespace game
