#pragma once
// Where the room server is: kept in the save, overridable on the command line, a server on this machine
// when neither says otherwise.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace multiplayer {

inline constexpr std::uint16_t kDefaultServerPort = 7790;

struct ConnectionSettings {
    std::string host = "127.0.0.1";
    std::uint16_t port = kDefaultServerPort;

    /// The kit's keys of the save, declared here and nowhere else (their spellings never change): the address
    /// (text) and the port (int, 1..65535).
    static constexpr std::string_view kAddressKey = "OnlineServerAddress";
    static constexpr std::string_view kPortKey = "OnlineServerPort";

    /// The stored settings; the defaults for what is missing or out of range.
    static ConnectionSettings FromPreferences();
    /// Whether the save names a server at all (either key), rather than leaving it to the default.
    static bool StoredInPreferences();
    /// Stores both values; false when the save refused them.
    bool Store() const;
    /// "host", "host:port" or ":port" as typed on a command line or in the options; nothing when the host is no
    /// host name or IPv4 address or the port is not 1..65535.
    static std::optional<ConnectionSettings> Parse(std::string_view text);
    /// "host:port", as Parse reads it back.
    std::string Text() const { return host + ":" + std::to_string(port); }

    friend bool operator==(const ConnectionSettings&, const ConnectionSettings&) = default;
};

}  // namespace multiplayer
