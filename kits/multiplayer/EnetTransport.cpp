#include "kits/multiplayer/EnetTransport.h"

#include <enet/enet.h>
#include <poll.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "engine/core/Log.h"

namespace multiplayer {
namespace {

// A connection that stops answering is dropped after 10 to 30 s. A game on a starved machine (a phone in the
// background, a computer swapping) can go unscheduled for several seconds: dropped after 3, a master starting
// the race in that moment left the others alone in a room whose race never came. A player who quits says so
// and leaves at once; only a peer that vanished waits this long.
constexpr enet_uint32 kTimeoutMinMs = 10000;
constexpr enet_uint32 kTimeoutMaxMs = 30000;
// A server that does not answer a connection attempt is given up on sooner: nothing was lost yet, and the
// player (or the shared leaderboard) learns within seconds that it is not there.
constexpr enet_uint32 kConnectTimeoutMinMs = 3000;
constexpr enet_uint32 kConnectTimeoutMaxMs = 10000;
// A server takes the states of thousands of players; ENet's 256 KB socket buffers overflow in a burst while
// the server thread is busy. The kernel caps this at net.core.rmem_max / wmem_max.
constexpr int kServerSocketBufferBytes = 4 << 20;

// Flag 0 is ENet's unreliable but sequenced delivery: a car state that arrives after a newer one
// is dropped, so it cannot set a car back.
enet_uint32 FlagsOf(Channel channel) {
    return channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
}

// The data of the server's disconnect, so a client tells a closed connection from a lost one (data 0).
constexpr enet_uint32 kClosedByServer = 1;

// ENet thins out unreliable packets when the round trip wobbles. Car states are few and small and each one
// replaces the last, so they are never thinned: the throttle only ever speeds back up.
void KeepEveryUnreliablePacket(ENetPeer* peer) {
    // The last argument is the deceleration; at 0 the throttle has nothing to step down by.
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
}

// The sends cast a Channel straight to the ENet channel id, so CarStates has to keep the value 1
// for both directions to agree.
Channel ChannelFrom(enet_uint8 id) { return id == 1 ? Channel::CarStates : Channel::Reliable; }

// ENet's own limits on what it reassembles for a peer are 32 MB a message and 32 MB waiting: a client could make
// the server hold gigabytes before the protocol's size check ever saw a message. ENet checks what the server
// sends against the same message limit, so that one is the server's own; clients are held to theirs below.
constexpr std::size_t kMessageBytesEitherWay = Limits::kServerMessageBytes;
// Received messages a peer may have waiting to be handed over (or reassembled); past it, ENet leaves reliable
// data unacknowledged, so the client sends it again later, and drops unreliable data.
constexpr std::size_t kWaitingBytesPerPeer = 64 * 1024;

std::size_t ClientMessageBoundOn(enet_uint8 channel) {
    return ChannelFrom(channel) == Channel::CarStates ? Limits::kCarStateMessageBytes : Limits::kClientMessageBytes;
}

struct OversizedMessage {
    ENetPeer* peer = nullptr;
    std::size_t bytes = 0;
    enet_uint8 channel = 0;
};

/// The first message in the datagram the host just received that is longer than a client may send on its
/// channel, from a connected peer; read the way ENet reads the datagram next. A fragment tells the length of its
/// whole message, so the first fragment already gives it away.
std::optional<OversizedMessage> FindOversizedMessage(const ENetHost& host) {
    const enet_uint8* data = host.receivedData;
    const std::size_t length = host.receivedDataLength;
    constexpr std::size_t kShortHeader = offsetof(ENetProtocolHeader, sentTime);
    if (length < kShortHeader) return std::nullopt;
    enet_uint16 peerWord = 0;
    std::memcpy(&peerWord, data, sizeof peerWord);
    peerWord = ENET_NET_TO_HOST_16(peerWord);
    const enet_uint16 flags = peerWord & ENET_PROTOCOL_HEADER_FLAG_MASK;
    const std::size_t peerIndex = peerWord & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    // Compressed datagrams are dropped by a host without a decompressor; connects name no peer yet.
    if ((flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0 || peerIndex >= host.peerCount) return std::nullopt;
    ENetPeer* peer = &host.peers[peerIndex];
    if ((peer->state != ENET_PEER_STATE_CONNECTED && peer->state != ENET_PEER_STATE_DISCONNECT_LATER) ||
        peer->address.host != host.receivedAddress.host || peer->address.port != host.receivedAddress.port)
        return std::nullopt;
    std::size_t at = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? sizeof(ENetProtocolHeader) : kShortHeader;
    if (host.checksum) at += sizeof(enet_uint32);
    while (at + sizeof(ENetProtocolCommandHeader) <= length) {
        ENetProtocol command{};
        std::memcpy(&command, data + at, std::min(sizeof command, length - at));
        const enet_uint8 number = command.header.command & ENET_PROTOCOL_COMMAND_MASK;
        if (number >= ENET_PROTOCOL_COMMAND_COUNT) break;
        const std::size_t commandSize = enet_protocol_command_size(number);
        if (commandSize == 0 || at + commandSize > length) break;
        at += commandSize;
        std::size_t carried = 0;  // the bytes of the command in this datagram
        std::size_t message = 0;  // the bytes of the whole message it belongs to
        switch (number) {
            case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
                message = carried = ENET_NET_TO_HOST_16(command.sendReliable.dataLength);
                break;
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
                message = carried = ENET_NET_TO_HOST_16(command.sendUnreliable.dataLength);
                break;
            case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
                message = carried = ENET_NET_TO_HOST_16(command.sendUnsequenced.dataLength);
                break;
            case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
                carried = ENET_NET_TO_HOST_16(command.sendFragment.dataLength);
                message = ENET_NET_TO_HOST_32(command.sendFragment.totalLength);
                break;
            default: continue;
        }
        if (message > ClientMessageBoundOn(command.header.channelID))
            return OversizedMessage{peer, message, command.header.channelID};
        at += carried;
    }
    return std::nullopt;
}

// Runs on every datagram before ENet takes it in. A datagram with an oversized message is swallowed and its
// sender disconnected; the Disconnected event follows as for any other closed connection.
int ENET_CALLBACK DisconnectOversizedSenders(ENetHost* host, ENetEvent*) {
    const std::optional<OversizedMessage> found = FindOversizedMessage(*host);
    if (!found) return 0;
    const auto id = static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(found->peer->data));
    engine::Log::Warning("rooms", "client " + std::to_string(id) + " disconnected: it sent a message of " +
                                      std::to_string(found->bytes) + " bytes, over the " +
                                      std::to_string(ClientMessageBoundOn(found->channel)) +
                                      " its channel allows");
    enet_peer_disconnect(found->peer, kClosedByServer);
    return 1;
}

}  // namespace

// --- Server ------------------------------------------------------------------------------------------------

struct EnetServerTransport::State {
    ENetHost* host = nullptr;
    std::unordered_map<PeerId, ENetPeer*> peers;
    PeerId nextPeer = 1;
    ENetPacket* received = nullptr;  // the packet the last Received event points into
    int wakeFd = -1;                 // readable: a wait ends early

    // ENet itself is shut down last, since the calls before it still need it. Listen creates a
    // State only after enet_initialize succeeded, so the two calls stay paired.
    ~State() {
        if (received) enet_packet_destroy(received);
        if (host) enet_host_destroy(host);
        enet_deinitialize();
    }
};

std::unique_ptr<EnetServerTransport> EnetServerTransport::Listen(const EnetServerOptions& options, std::string& error) {
    if (enet_initialize() != 0) {
        error = "ENet could not be initialised";
        return nullptr;
    }
    auto state = std::make_unique<State>();
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = options.port;
    if (!options.bindAddress.empty() && enet_address_set_host_ip(&address, options.bindAddress.c_str()) != 0 &&
        enet_address_set_host(&address, options.bindAddress.c_str()) != 0) {
        error = "unknown bind address " + options.bindAddress;
        return nullptr;
    }
    const std::size_t peerLimit = std::min<std::size_t>(options.maxPeers, ENET_PROTOCOL_MAXIMUM_PEER_ID);
    state->host = enet_host_create(&address, peerLimit, kChannelCount, 0, 0);
    if (!state->host) {
        error = "cannot listen on UDP port " + std::to_string(options.port) + " (in use, or not allowed)";
        return nullptr;
    }
    state->host->maximumPacketSize = kMessageBytesEitherWay;
    state->host->maximumWaitingData = kWaitingBytesPerPeer;
    state->host->intercept = DisconnectOversizedSenders;
    if (options.maxPeersPerAddress > 0) state->host->duplicatePeers = options.maxPeersPerAddress;
    enet_socket_set_option(state->host->socket, ENET_SOCKOPT_RCVBUF, kServerSocketBufferBytes);
    enet_socket_set_option(state->host->socket, ENET_SOCKOPT_SNDBUF, kServerSocketBufferBytes);
    return std::unique_ptr<EnetServerTransport>(new EnetServerTransport(std::move(state)));
}

EnetServerTransport::EnetServerTransport(std::unique_ptr<State> s) : state(std::move(s)) {}

void EnetServerTransport::WakeOn(int fd) { state->wakeFd = fd; }
EnetServerTransport::~EnetServerTransport() = default;

bool EnetServerTransport::Poll(TransportEvent& event, int waitMs) {
    if (state->received) {
        enet_packet_destroy(state->received);
        state->received = nullptr;
    }
    ENetEvent raw{};
    int got = 0;
    if (state->wakeFd < 0 || waitMs <= 0) {
        got = enet_host_service(state->host, &raw, static_cast<enet_uint32>(std::max(waitMs, 0)));
    } else if ((got = enet_host_service(state->host, &raw, 0)) == 0) {
        // Nothing yet: wait for the socket or the wake-up, whichever comes first.
        pollfd waits[2] = {{static_cast<int>(state->host->socket), POLLIN, 0}, {state->wakeFd, POLLIN, 0}};
        poll(waits, 2, waitMs);
        if (waits[1].revents & POLLIN) {
            std::uint64_t count = 0;
            if (read(state->wakeFd, &count, sizeof count) < 0) count = 0;  // drained; its count does not matter
        }
        if (waits[0].revents & POLLIN) got = enet_host_service(state->host, &raw, 0);
    }
    if (got <= 0) return false;
    event = {};
    switch (raw.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            const PeerId id = state->nextPeer++;
            raw.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
            enet_peer_timeout(raw.peer, 0, kTimeoutMinMs, kTimeoutMaxMs);
            KeepEveryUnreliablePacket(raw.peer);
            state->peers.emplace(id, raw.peer);
            event.kind = TransportEvent::Kind::Connected;
            event.peer = id;
            return true;
        }
        case ENET_EVENT_TYPE_RECEIVE:
            state->received = raw.packet;
            event.kind = TransportEvent::Kind::Received;
            event.peer = static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(raw.peer->data));
            event.channel = ChannelFrom(raw.channelID);
            event.data = {raw.packet->data, raw.packet->dataLength};
            return true;
        case ENET_EVENT_TYPE_DISCONNECT: {
            const auto id = static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(raw.peer->data));
            state->peers.erase(id);
            raw.peer->data = nullptr;
            event.kind = TransportEvent::Kind::Disconnected;
            event.peer = id;
            return id != 0;
        }
        case ENET_EVENT_TYPE_NONE: break;
    }
    return false;
}

// All recipients share one packet, so the message is copied once. Ids that have left are skipped:
// with three ids of which one is gone, two peers queue it and ENet frees it when both are done.
void EnetServerTransport::Send(std::span<const PeerId> peers, Channel channel, std::span<const std::uint8_t> message) {
    ENetPacket* packet = enet_packet_create(message.data(), message.size(), FlagsOf(channel));
    if (!packet) return;
    for (const PeerId id : peers) {
        const auto it = state->peers.find(id);
        if (it != state->peers.end()) enet_peer_send(it->second, static_cast<enet_uint8>(channel), packet);
    }
    // Every peer that queued it holds a reference; a packet nobody took is ours to free.
    if (packet->referenceCount == 0) enet_packet_destroy(packet);
}

void EnetServerTransport::Disconnect(PeerId peer) {
    const auto it = state->peers.find(peer);
    // Messages already queued go out first, so a last word to the client still arrives. The map
    // entry stays until Poll sees the disconnect.
    if (it != state->peers.end()) enet_peer_disconnect_later(it->second, kClosedByServer);
}

void EnetServerTransport::Flush() { enet_host_flush(state->host); }

// Read from the host rather than the options, so a requested port of 0 gives the one the system
// picked.
std::uint16_t EnetServerTransport::Port() const { return state->host->address.port; }

// --- Client ------------------------------------------------------------------------------------------------

struct EnetClientTransport::State {
    ENetHost* host = nullptr;
    // Null when there is neither a connection nor an attempt; the methods that use it test for
    // that.
    ENetPeer* server = nullptr;
    ENetPacket* received = nullptr;
    bool initialised = false;

    // The link is cut while its host still exists, and ENet is shut down only if it was started.
    ~State() {
        if (received) enet_packet_destroy(received);
        if (server) enet_peer_disconnect_now(server, 0);
        if (host) enet_host_destroy(host);
        if (initialised) enet_deinitialize();
    }
};

EnetClientTransport::EnetClientTransport() : state(std::make_unique<State>()) {
    state->initialised = enet_initialize() == 0;
}
EnetClientTransport::~EnetClientTransport() = default;

bool EnetClientTransport::Connect(const std::string& host, std::uint16_t port) {
    if (!state->initialised) return false;
    Reset();
    if (!state->host) {
        state->host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
        if (!state->host) return false;
    }
    ENetAddress address{};
    address.port = port;
    if (enet_address_set_host(&address, host.c_str()) != 0) return false;
    state->server = enet_host_connect(state->host, &address, kChannelCount, kProtocolVersion);
    if (!state->server) return false;
    enet_peer_timeout(state->server, 0, kConnectTimeoutMinMs, kConnectTimeoutMaxMs);
    return true;
}

bool EnetClientTransport::Poll(TransportEvent& event) {
    if (state->received) {
        enet_packet_destroy(state->received);
        state->received = nullptr;
    }
    if (!state->host) return false;
    ENetEvent raw{};
    if (enet_host_service(state->host, &raw, 0) <= 0) return false;
    event = {};
    switch (raw.type) {
        case ENET_EVENT_TYPE_CONNECT:
            enet_peer_timeout(raw.peer, 0, kTimeoutMinMs, kTimeoutMaxMs);
            KeepEveryUnreliablePacket(raw.peer);
            event.kind = TransportEvent::Kind::Connected;
            return true;
        case ENET_EVENT_TYPE_RECEIVE:
            state->received = raw.packet;
            event.kind = TransportEvent::Kind::Received;
            event.channel = ChannelFrom(raw.channelID);
            event.data = {raw.packet->data, raw.packet->dataLength};
            return true;
        case ENET_EVENT_TYPE_DISCONNECT:
            // ENet reports a peer that never connected through here as well: that is a connection that failed.
            event.kind = TransportEvent::Kind::Disconnected;
            event.timedOut = raw.data != kClosedByServer;
            state->server = nullptr;
            return true;
        case ENET_EVENT_TYPE_NONE: break;
    }
    return false;
}

void EnetClientTransport::Send(Channel channel, std::span<const std::uint8_t> message) {
    if (!state->server) return;
    ENetPacket* packet = enet_packet_create(message.data(), message.size(), FlagsOf(channel));
    // ENet owns the packet once it is queued. A refused one, as before the connection is
    // established, is still ours to free.
    if (packet && enet_peer_send(state->server, static_cast<enet_uint8>(channel), packet) != 0)
        enet_packet_destroy(packet);
}

// The gentle way out: queued messages are sent first, and the link stays until Poll reports
// Disconnected. Reset drops them and produces no event.
void EnetClientTransport::Disconnect() {
    if (state->server) enet_peer_disconnect_later(state->server, 0);
}

void EnetClientTransport::Reset() {
    // The server hears of it at once instead of after its time-out, so the player's place is freed sooner.
    if (state->server) {
        enet_peer_disconnect_now(state->server, 0);
        enet_host_flush(state->host);
    }
    state->server = nullptr;
}

void EnetClientTransport::Flush() {
    if (state->host) enet_host_flush(state->host);
}

// ENet's smoothed estimate, which starts from a library default until replies have been measured.
int EnetClientTransport::RoundTripMs() const {
    return state->server ? static_cast<int>(state->server->roundTripTime) : 0;
}

}  // namespace multiplayer
