#include "kits/redisrooms/RedisLink.h"

#include <hiredis/hiredis.h>

#include <charconv>
#include <chrono>

#include "engine/core/Log.h"

namespace redisrooms {
namespace {

RedisReply Copy(const redisReply& reply) {
    RedisReply copy;
    switch (reply.type) {
        case REDIS_REPLY_INTEGER:
            copy.type = RedisReply::Type::Integer;
            copy.integer = reply.integer;
            break;
        case REDIS_REPLY_STRING:
            copy.type = RedisReply::Type::Text;
            copy.text.assign(reply.str, reply.len);
            break;
        case REDIS_REPLY_STATUS:
            copy.type = RedisReply::Type::Status;
            copy.text.assign(reply.str, reply.len);
            break;
        case REDIS_REPLY_ERROR:
            copy.type = RedisReply::Type::Error;
            copy.text.assign(reply.str, reply.len);
            break;
        case REDIS_REPLY_ARRAY:
            copy.type = RedisReply::Type::Array;
            copy.elements.reserve(reply.elements);
            for (std::size_t i = 0; i < reply.elements; ++i) copy.elements.push_back(Copy(*reply.element[i]));
            break;
        default: break;
    }
    return copy;
}

bool ParsePort(std::string_view text, std::uint16_t& port) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

std::optional<RedisAddress> ParseRedisAddress(std::string_view text, std::string& error) {
    RedisAddress address;
    constexpr std::string_view kScheme = "redis://";
    if (text.starts_with(kScheme)) {
        text.remove_prefix(kScheme.size());
        if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
            const std::string_view db = text.substr(slash + 1);
            text = text.substr(0, slash);
            if (!db.empty()) {
                const auto [end, failed] = std::from_chars(db.data(), db.data() + db.size(), address.database);
                if (failed != std::errc() || end != db.data() + db.size() || address.database < 0) {
                    error = "the database in the Redis URL is not a number";
                    return std::nullopt;
                }
            }
        }
        if (const std::size_t at = text.rfind('@'); at != std::string_view::npos) {
            std::string_view credentials = text.substr(0, at);
            text = text.substr(at + 1);
            // redis://:password@host, or redis://user:password@host with the default user.
            if (const std::size_t colon = credentials.find(':'); colon != std::string_view::npos)
                credentials = credentials.substr(colon + 1);
            address.password = std::string(credentials);
        }
    }
    std::string_view host = text;
    if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        host = text.substr(0, colon);
        if (!ParsePort(text.substr(colon + 1), address.port)) {
            error = "the Redis port is not a number from 1 to 65535";
            return std::nullopt;
        }
    }
    if (host.empty()) {
        error = "no Redis host";
        return std::nullopt;
    }
    address.host = std::string(host);
    return address;
}

RedisLink::RedisLink(RedisAddress address, std::vector<std::string> scripts)
    : address(std::move(address)), scripts(std::move(scripts)) {}

RedisLink::~RedisLink() { Drop(); }

void RedisLink::Drop() {
    if (context) redisFree(context);
    context = nullptr;
}

bool RedisLink::Connect(std::string& error) {
    Drop();
    const timeval connectTimeout{kConnectTimeoutMs / 1000, (kConnectTimeoutMs % 1000) * 1000};
    context = redisConnectWithTimeout(address.host.c_str(), address.port, connectTimeout);
    if (!context || context->err) {
        error = context ? context->errstr : "out of memory";
        Drop();
        return false;
    }
    const timeval commandTimeout{kCommandTimeoutMs / 1000, (kCommandTimeoutMs % 1000) * 1000};
    redisSetTimeout(context, commandTimeout);
    std::vector<RedisCommand> setup;
    if (!address.password.empty()) setup.push_back({"AUTH", address.password});
    if (address.database != 0) setup.push_back({"SELECT", std::to_string(address.database)});
    for (const std::string& script : scripts) setup.push_back({"SCRIPT", "LOAD", script});
    const auto replies = Run(setup, error);
    if (!replies) return false;
    digests.clear();
    for (std::size_t i = 0; i < replies->size(); ++i) {
        const RedisReply& reply = (*replies)[i];
        if (reply.type == RedisReply::Type::Error) {
            // An AUTH refused says so without repeating what was sent.
            error = reply.text;
            Drop();
            return false;
        }
        if (i + scripts.size() >= replies->size()) digests.push_back(reply.text);
    }
    return true;
}

std::optional<std::vector<RedisReply>> RedisLink::Run(const std::vector<RedisCommand>& commands, std::string& error) {
    if (!context) {
        error = "not connected";
        return std::nullopt;
    }
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const RedisCommand& command : commands) {
        argv.clear();
        lengths.clear();
        for (const std::string& part : command) {
            argv.push_back(part.data());
            lengths.push_back(part.size());
        }
        if (redisAppendCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK) {
            error = context->errstr;
            Drop();
            return std::nullopt;
        }
    }
    std::vector<RedisReply> replies;
    replies.reserve(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        void* raw = nullptr;
        if (redisGetReply(context, &raw) != REDIS_OK || !raw) {
            error = context->err ? context->errstr : "no reply";
            Drop();
            return std::nullopt;
        }
        replies.push_back(Copy(*static_cast<redisReply*>(raw)));
        freeReplyObject(raw);
    }
    return replies;
}

RedisCommand RedisLink::Script(std::size_t index, std::vector<std::string> keys, std::vector<std::string> args) const {
    RedisCommand command{"EVALSHA", index < digests.size() ? digests[index] : std::string(),
                         std::to_string(keys.size())};
    for (std::string& key : keys) command.push_back(std::move(key));
    for (std::string& arg : args) command.push_back(std::move(arg));
    return command;
}

LinkKeeper::LinkKeeper(RedisLink& link, std::string serves, std::string whileDown)
    : link(link), serves(std::move(serves)), whileDown(std::move(whileDown)) {}

bool LinkKeeper::Up(std::uint64_t nowMs) {
    if (link.Connected()) return true;
    if (nowMs < nextTryMs) return false;
    nextTryMs = nowMs + kRetryMs;
    std::string error;
    if (!link.Connect(error)) {
        if (!down) {
            down = true;
            engine::Log::Warning("redis", "cannot reach Redis at " + link.Address().Shown() + " for " + serves + " (" +
                                              error + "): " + whileDown + "; trying again every " +
                                              std::to_string(kRetryMs) + " ms");
        }
        return false;
    }
    if (down || !everUp) engine::Log::Info("redis", "reached Redis at " + link.Address().Shown() + " for " + serves);
    down = false;
    everUp = true;
    return true;
}

void LinkKeeper::Lost(const std::string& reason) {
    link.Drop();
    if (down) return;
    down = true;
    engine::Log::Warning("redis", "lost Redis at " + link.Address().Shown() + " for " + serves + " (" + reason +
                                      "): " + whileDown + "; reconnecting");
}

std::uint64_t SteadyMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace redisrooms
