#pragma once
// The seam between the room service and the network: datagram messages on a reliable and an unreliable
// channel, to and from numbered peers. ENet serves the desktop game and the server; another transport (a
// browser's WebSocket) only has to offer these few calls.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "kits/multiplayer/Protocol.h"

namespace multiplayer {

/// A connection as the server's transport numbers it; never reused while the transport lives.
using PeerId = std::uint32_t;

struct TransportEvent {
    enum class Kind { None, Connected, Received, Disconnected };
    Kind kind = Kind::None;
    PeerId peer = 0;  ///< server side: who; client side: always 0
    Channel channel = Channel::Reliable;
    /// The message of a Received event; valid until the next Poll.
    std::span<const std::uint8_t> data;
    bool timedOut = false;  ///< a Disconnected event: the other side stopped answering
};

/// The server's end: many peers.
class ServerTransport {
public:
    virtual ~ServerTransport() = default;
    /// The next event, waiting up to waitMs for one; false when there is none.
    virtual bool Poll(TransportEvent& event, int waitMs) = 0;
    /// Queues one message for each of the peers; unknown peers are skipped.
    virtual void Send(std::span<const PeerId> peers, Channel channel, std::span<const std::uint8_t> message) = 0;
    /// Sends what is queued and then closes the connection; a Disconnected event follows.
    virtual void Disconnect(PeerId peer) = 0;
    /// Pushes queued messages onto the network now.
    virtual void Flush() = 0;
    /// The port it listens on (the one chosen when it was asked for port 0).
    virtual std::uint16_t Port() const = 0;

    void Send(PeerId peer, Channel channel, std::span<const std::uint8_t> message) { Send({&peer, 1}, channel, message); }
};

/// The client's end: one server.
class ClientTransport {
public:
    virtual ~ClientTransport() = default;
    /// Starts connecting; a Connected or a Disconnected event tells how it went. False if it cannot even start.
    virtual bool Connect(const std::string& host, std::uint16_t port) = 0;
    virtual bool Poll(TransportEvent& event) = 0;
    virtual void Send(Channel channel, std::span<const std::uint8_t> message) = 0;
    /// Closes the connection after sending what is queued; a Disconnected event follows.
    virtual void Disconnect() = 0;
    /// Drops the connection at once, telling the server without waiting for it; no event follows.
    virtual void Reset() = 0;
    virtual void Flush() = 0;
    /// (ms) the smoothed round trip to the server, 0 before one was measured.
    virtual int RoundTripMs() const = 0;
};

}  // namespace multiplayer
