#pragma once
// Keeps a component registered for the room client's callbacks while it holds; made in OnEnable, dropped in
// OnDisable, so a disabled component never hears the service.

#include "game/online/RoomService.h"

namespace game {

class RoomCallbackRegistration {
public:
    explicit RoomCallbackRegistration(multiplayer::RoomCallbacks& target) : target(target) {
        RoomService::Client().AddCallbackTarget(target);
    }
    ~RoomCallbackRegistration() {
        if (RoomService::HasClient()) RoomService::Client().RemoveCallbackTarget(target);
    }
    RoomCallbackRegistration(const RoomCallbackRegistration&) = delete;
    RoomCallbackRegistration& operator=(const RoomCallbackRegistration&) = delete;

private:
    multiplayer::RoomCallbacks& target;
};

}  // namespace game
