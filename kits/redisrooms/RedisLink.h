#pragma once
// One connection to a Redis server, for a thread of the room server that talks to it (the directory's, the
// board's): commands go out in one pipeline and every reply is read back, with a time limit, and the scripts the
// caller brings are loaded at every connect. A link that broke is dropped; the caller connects it again.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;

namespace redisrooms {

/// Where Redis is: "HOST:PORT", "HOST" (port 6379) or a URL redis://[:PASSWORD@]HOST[:PORT][/DB].
struct RedisAddress {
    std::string host;
    std::uint16_t port = 6379;
    std::string password;  ///< never logged
    int database = 0;
    /// host:port, as the log shows it.
    std::string Shown() const { return host + ":" + std::to_string(port); }
};
/// The address, or nothing with the reason.
std::optional<RedisAddress> ParseRedisAddress(std::string_view text, std::string& error);

struct RedisReply {
    enum class Type : std::uint8_t { Nil, Integer, Text, Status, Error, Array };
    Type type = Type::Nil;
    long long integer = 0;
    std::string text;  ///< of Text, Status and Error
    std::vector<RedisReply> elements;
};

using RedisCommand = std::vector<std::string>;

class RedisLink {
public:
    static constexpr int kConnectTimeoutMs = 1000;
    static constexpr int kCommandTimeoutMs = 2000;  ///< a Redis that answers nothing for this long counts as lost

    /// The Lua scripts Script() runs, by their place in the list.
    explicit RedisLink(RedisAddress address, std::vector<std::string> scripts = {});
    ~RedisLink();
    RedisLink(const RedisLink&) = delete;
    RedisLink& operator=(const RedisLink&) = delete;

    const RedisAddress& Address() const { return address; }
    bool Connected() const { return context != nullptr; }
    /// Connects, signs in, picks the database and loads the scripts; false with the reason when it could not.
    bool Connect(std::string& error);
    void Drop();
    /// Sends the commands at once and reads every reply, in order; nothing, with the reason and the link dropped,
    /// when the connection broke or timed out. An error reply is a reply: the command failed, the link did not.
    std::optional<std::vector<RedisReply>> Run(const std::vector<RedisCommand>& commands, std::string& error);
    /// Runs script `index` with `keys` and then `args`.
    RedisCommand Script(std::size_t index, std::vector<std::string> keys, std::vector<std::string> args) const;

private:
    RedisAddress address;
    std::vector<std::string> scripts;
    std::vector<std::string> digests;  ///< of the loaded scripts
    redisContext* context = nullptr;
};

/// Keeps a worker thread's link up: connects when it is down, at most every kRetryMs, and says in the log once
/// when it is lost and once when it is back.
class LinkKeeper {
public:
    static constexpr std::uint64_t kRetryMs = 500;

    /// `serves` names what the link is for ("the room directory"); `whileDown` what the server does meanwhile.
    LinkKeeper(RedisLink& link, std::string serves, std::string whileDown);
    /// Whether the link is up, after trying to connect it when that is due.
    bool Up(std::uint64_t nowMs);
    /// The link broke; it is dropped and tried again from the next Up on.
    void Lost(const std::string& reason);
    bool EverUp() const { return everUp; }

private:
    RedisLink& link;
    std::string serves;
    std::string whileDown;
    std::uint64_t nextTryMs = 0;
    bool down = false;  ///< lost and said so, not back yet
    bool everUp = false;
};

/// (ms) a steady clock.
std::uint64_t SteadyMs();

}  // namespace redisrooms
