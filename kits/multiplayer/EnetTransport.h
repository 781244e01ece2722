#pragma once
// The ENet transport: reliable and unreliable channels over UDP, for the game and the room server. The server's
// end takes in no message larger than the room protocol lets a client send on its channel: a peer that starts
// one is disconnected before ENet sets memory aside for it.

#include <cstdint>
#include <memory>
#include <string>

#include "kits/multiplayer/Transport.h"

namespace multiplayer {

struct EnetServerOptions {
    std::string bindAddress;   ///< empty: every interface
    std::uint16_t port = 0;    ///< 0: any free port
    std::size_t maxPeers = 4000;
    /// Connections from one IP address at most, counting those still shaking hands; 0: no limit but maxPeers.
    std::size_t maxPeersPerAddress = 0;
};

class EnetServerTransport final : public ServerTransport {
public:
    /// Opens the listening socket; nullptr, with the reason in `error`, when it cannot.
    static std::unique_ptr<EnetServerTransport> Listen(const EnetServerOptions& options, std::string& error);
    ~EnetServerTransport() override;

    bool Poll(TransportEvent& event, int waitMs) override;
    void Send(std::span<const PeerId> peers, Channel channel, std::span<const std::uint8_t> message) override;
    using ServerTransport::Send;
    void Disconnect(PeerId peer) override;
    void Flush() override;
    std::uint16_t Port() const override;
    /// A Poll that waits ends without an event as soon as `fd` turns readable (an eventfd another thread writes
    /// when it has answers for the loop); Poll drains it.
    void WakeOn(int fd);

private:
    struct State;
    explicit EnetServerTransport(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};

class EnetClientTransport final : public ClientTransport {
public:
    EnetClientTransport();
    ~EnetClientTransport() override;

    bool Connect(const std::string& host, std::uint16_t port) override;
    bool Poll(TransportEvent& event) override;
    void Send(Channel channel, std::span<const std::uint8_t> message) override;
    void Disconnect() override;
    void Reset() override;
    void Flush() override;
    int RoundTripMs() const override;

private:
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace multiplayer
