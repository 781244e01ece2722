#pragma once
// A server transport for the room rules' tests: keeps what the server sends to each peer, decoded, and the
// peers it was asked to drop.

#include <map>
#include <set>
#include <vector>

#include "kits/multiplayer/Transport.h"

namespace multiplayer::testing {

class RecordingServerTransport final : public ServerTransport {
public:
    bool Poll(TransportEvent&, int) override { return false; }
    void Send(std::span<const PeerId> peers, Channel channel, std::span<const std::uint8_t> message) override {
        auto decoded = DecodeServerMessage(message);
        for (const PeerId peer : peers) {
            if (decoded.message) inbox[peer].push_back(*decoded.message);
            channels[peer].push_back(channel);
        }
        if (!decoded.message) ++undecodable;
    }
    using ServerTransport::Send;
    void Disconnect(PeerId peer) override { dropped.insert(peer); }
    void Flush() override {}
    std::uint16_t Port() const override { return 0; }

    std::map<PeerId, std::vector<ServerMessage>> inbox;
    std::map<PeerId, std::vector<Channel>> channels;
    std::set<PeerId> dropped;
    int undecodable = 0;  ///< the server sent something its own clients could not read
};

}  // namespace multiplayer::testing
