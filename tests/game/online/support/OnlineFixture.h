#pragma once
// A headless runtime whose room client talks to a room server in this process, plus helper clients for the
// other players of a room, all serviced together frame by frame.

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "game/online/RoomService.h"
#include "tests/kits/multiplayer/RoomTestKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"

namespace testing_support {

inline std::size_t LogLinesContaining(const std::string& part) {
    const auto messages = engine::Log::Messages();
    return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(), [&](const std::string& message) {
        return message.find(part) != std::string::npos;
    }));
}

class OnlineFixture : public RuntimeFixture {
protected:
    OnlineFixture() { game::RoomService::OverrideSettings(server->Address()); }

    multiplayer::RoomClient& Client() { return game::RoomService::Client(); }

    /// Steps frames and the server and the other clients until `done` holds; false when it never did.
    bool RunUntil(const std::function<bool()>& done, int frames = 1500) {
        for (int i = 0; i < frames; ++i) {
            if (server) server->Pump();
            StepFrames(1);
            Client().Service();
            for (auto& other : others) other->Service();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    /// Connects this runtime's client (without a connector) and waits until it is ready.
    bool ConnectClient() {
        Client().ConnectUsingSettings(server->Address());
        return RunUntil([&] { return Client().IsConnectedAndReady(); });
    }
    /// Another player, connected and ready.
    multiplayer::RoomClient& Other(const std::string& nickname) {
        others.push_back(std::make_unique<multiplayer::RoomClient>());
        multiplayer::RoomClient& other = *others.back();
        other.SetNickname(nickname);
        other.ConnectUsingSettings(server->Address());
        EXPECT_TRUE(RunUntil([&] { return other.IsConnectedAndReady(); }));
        return other;
    }

    LogCapture log;
    MemoryPrefs prefs;
    std::unique_ptr<multiplayer::testing::InProcessRoomServer> server =
        std::make_unique<multiplayer::testing::InProcessRoomServer>();
    std::vector<std::unique_ptr<multiplayer::RoomClient>> others;
};

}  // namespace testing_support
