// The server's ENet end on loopback against bare ENet clients: connections from one address stop at its limit,
// a client that starts a message longer than its channel allows is disconnected without it being handed on, and
// one that goes silent for seconds keeps its connection.

#include "kits/multiplayer/EnetTransport.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "tests/support/LogCapture.h"

namespace multiplayer {
namespace {

using Clock = std::chrono::steady_clock;

/// What the server's end reported, by kind.
struct ServerSide {
    std::unique_ptr<EnetServerTransport> transport;
    int connected = 0;
    int disconnected = 0;
    PeerId last = 0;  ///< the peer that connected last
    std::vector<std::size_t> receivedSizes;

    explicit ServerSide(std::size_t perAddress) {
        std::string error;
        transport = EnetServerTransport::Listen({"127.0.0.1", 0, 64, perAddress}, error);
        EXPECT_TRUE(transport) << error;
    }
    void Poll() {
        TransportEvent event;
        while (transport->Poll(event, 0)) {
            if (event.kind == TransportEvent::Kind::Connected) {
                ++connected;
                last = event.peer;
            }
            if (event.kind == TransportEvent::Kind::Disconnected) ++disconnected;
            if (event.kind == TransportEvent::Kind::Received) receivedSizes.push_back(event.data.size());
        }
        transport->Flush();
    }
};

/// A bare ENet host with room for `peers` connections to the server.
struct BareClient {
    ENetHost* host = nullptr;
    std::vector<ENetPeer*> peers;
    int connected = 0;

    BareClient(std::uint16_t port, std::size_t count) {
        host = enet_host_create(nullptr, count, kChannelCount, 0, 0);
        ENetAddress server{};
        enet_address_set_host_ip(&server, "127.0.0.1");
        server.port = port;
        for (std::size_t i = 0; i < count; ++i) peers.push_back(enet_host_connect(host, &server, kChannelCount, 0));
    }
    ~BareClient() {
        if (host) enet_host_destroy(host);
    }
    void Poll() {
        ENetEvent event;
        while (enet_host_service(host, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) ++connected;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        }
    }
};

/// Services both ends until `done` or `limit` passes; whether `done` came true.
bool Exchange(ServerSide& server, BareClient& client, const std::function<bool()>& done,
              std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
    for (const auto until = Clock::now() + limit; Clock::now() < until;) {
        server.Poll();
        client.Poll();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(EnetServerTransportTest, ConnectionsFromOneAddressStopAtItsLimit) {
    ServerSide server(2);
    ASSERT_TRUE(server.transport);
    BareClient client(server.transport->Port(), 3);
    ASSERT_TRUE(Exchange(server, client, [&] { return server.connected == 2 && client.connected == 2; }));
    Exchange(server, client, [] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(server.connected, 2) << "the third connection from the address is not taken in";
    EXPECT_EQ(client.connected, 2);
}

// Each row: one message from a connected client. Within its channel's bound it is handed on whole; past it the
// client is dropped and nothing of the message reaches the server's rules.
TEST(EnetServerTransportTest, AMessageLongerThanItsChannelAllowsDropsTheSender) {
    testing_support::LogCapture log;
    struct Case {
        const char* what;
        Channel channel;
        std::size_t bytes;
        bool handedOn;
    };
    const std::vector<Case> cases = {
        {"the largest reliable message", Channel::Reliable, Limits::kClientMessageBytes, true},
        {"one byte more, in fragments", Channel::Reliable, Limits::kClientMessageBytes + 1, false},
        {"a 31 MB message", Channel::Reliable, 31u << 20, false},
        {"the largest car state", Channel::CarStates, Limits::kCarStateMessageBytes, true},
        {"a car state of a datagram's length", Channel::CarStates, 1000, false},
    };
    for (const Case& c : cases) {
        ServerSide server(0);
        ASSERT_TRUE(server.transport);
        BareClient client(server.transport->Port(), 1);
        ASSERT_TRUE(Exchange(server, client, [&] { return server.connected == 1 && client.connected == 1; })) << c.what;
        const enet_uint32 flags = c.channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
        ENetPacket* packet = enet_packet_create(nullptr, c.bytes, flags);
        ASSERT_EQ(enet_peer_send(client.peers[0], static_cast<enet_uint8>(c.channel), packet), 0) << c.what;
        Exchange(server, client, [&] { return !server.receivedSizes.empty() || server.disconnected > 0; });
        if (c.handedOn) {
            EXPECT_EQ(server.receivedSizes, std::vector<std::size_t>{c.bytes}) << c.what;
            EXPECT_EQ(server.disconnected, 0) << c.what;
        } else {
            EXPECT_TRUE(server.receivedSizes.empty()) << c.what;
            EXPECT_EQ(server.disconnected, 1) << c.what;
        }
    }
}

// A game the machine leaves unscheduled for seconds (a loaded computer, a phone in the background) keeps its
// connection: the server's reliable message waits for it, and neither end calls the other gone.
TEST(EnetServerTransportTest, AClientSilentForSecondsKeepsItsConnection) {
    ServerSide server(0);
    ASSERT_TRUE(server.transport);
    EnetClientTransport client;
    ASSERT_TRUE(client.Connect("127.0.0.1", server.transport->Port()));
    int clientConnected = 0, clientLost = 0;
    std::vector<std::size_t> clientReceived;
    const auto pollClient = [&] {
        TransportEvent event;
        while (client.Poll(event)) {
            if (event.kind == TransportEvent::Kind::Connected) ++clientConnected;
            if (event.kind == TransportEvent::Kind::Disconnected) ++clientLost;
            if (event.kind == TransportEvent::Kind::Received) clientReceived.push_back(event.data.size());
        }
        client.Flush();
    };
    for (const auto until = Clock::now() + std::chrono::seconds(3);
         Clock::now() < until && !(clientConnected == 1 && server.connected == 1);) {
        server.Poll();
        pollClient();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(clientConnected, 1);
    ASSERT_EQ(server.connected, 1);

    const std::vector<std::uint8_t> message(40, 7);
    server.transport->Send(server.last, Channel::Reliable, message);
    for (const auto until = Clock::now() + std::chrono::seconds(6); Clock::now() < until;) {  // the client sleeps
        server.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(server.disconnected, 0) << "the server gave the client up while it slept";
    for (const auto until = Clock::now() + std::chrono::seconds(2); Clock::now() < until && clientReceived.empty();) {
        server.Poll();
        pollClient();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(clientLost, 0);
    EXPECT_EQ(clientReceived, std::vector<std::size_t>{message.size()});
}

}  // namespace
}  // namespace multiplayer
