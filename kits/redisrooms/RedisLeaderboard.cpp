#include "kits/redisrooms/RedisLeaderboard.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/core/Log.h"

namespace redisrooms {
namespace {

using multiplayer::BoardWrite;
using multiplayer::KeyDigest;
using multiplayer::LeaderboardRow;
using multiplayer::NameClaim;
using multiplayer::ScoreToStore;

constexpr const char* kTag = "leaderboard";

// Keys: each board's ranking, the member each player stands under in it, the count of bests reached on it; and
// the keys that hold the nicknames. A board id is never split, so no two boards share a key.
std::string RankingKey(const std::string& board) { return "countersteer:board:" + board + ":ranking"; }
std::string MembersKey(const std::string& board) { return "countersteer:board:" + board + ":members"; }
std::string ReachedKey(const std::string& board) { return "countersteer:board:" + board + ":reached"; }
const std::string kNamesKey = "countersteer:names";

// A player stands in the ranking under a member of the number of bests reached before on the board, counted down
// from 10^12 in 12 digits, then the name: Redis orders equal scores by member, so the one reached first ranks
// first. A new best takes a new member; a score not above the best changes nothing, so a score sent twice (after a
// reply lost with the connection) is stored once.
constexpr std::size_t kOrderDigits = 12;
const std::string kStoreScore = R"(
local member = redis.call('HGET', KEYS[2], ARGV[1])
if member then
  local best = tonumber(redis.call('ZSCORE', KEYS[1], member))
  if best and best >= tonumber(ARGV[2]) then return 0 end
  redis.call('ZREM', KEYS[1], member)
end
local reached = redis.call('INCR', KEYS[3])
member = string.format('%012d', 999999999999 - reached) .. ARGV[1]
redis.call('ZADD', KEYS[1], ARGV[2], member)
redis.call('HSET', KEYS[2], ARGV[1], member)
return 1
)";
// The first key to claim a name keeps it; the answer is the key that holds it.
const std::string kClaimName = R"(
local holder = redis.call('HGET', KEYS[1], ARGV[1])
if holder then return holder end
redis.call('HSET', KEYS[1], ARGV[1], ARGV[2])
return ARGV[2]
)";
// The best rows and the player's own rank and score, from one state of the board.
const std::string kReadPage = R"(
local top = {}
local rows = tonumber(ARGV[1])
if rows > 0 then top = redis.call('ZREVRANGE', KEYS[1], 0, rows - 1, 'WITHSCORES') end
local own = {}
if ARGV[2] == '1' then
  local member = redis.call('HGET', KEYS[2], ARGV[3])
  if member then own = {redis.call('ZREVRANK', KEYS[1], member), redis.call('ZSCORE', KEYS[1], member)} end
end
return {top, own}
)";
enum Script : std::size_t { kStoreScoreScript, kClaimNameScript, kReadPageScript };

std::string Bytes(const KeyDigest& key) { return std::string(reinterpret_cast<const char*>(key.data()), key.size()); }

std::optional<std::int64_t> ScoreOf(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size()) return value;
    // Redis writes large whole scores as doubles, "1e+15"; what it holds are whole numbers all the same.
    char* stop = nullptr;
    const double number = std::strtod(text.c_str(), &stop);
    if (stop == text.c_str() || !std::isfinite(number)) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(number));
}

/// The page in a reply of kReadPage; nothing when the reply is not one.
std::optional<multiplayer::BoardPage> PageOf(const RedisReply& reply) {
    if (reply.type != RedisReply::Type::Array || reply.elements.size() != 2) return std::nullopt;
    const RedisReply& top = reply.elements[0];
    const RedisReply& own = reply.elements[1];
    if (top.type != RedisReply::Type::Array || own.type != RedisReply::Type::Array) return std::nullopt;
    multiplayer::BoardPage page;
    for (std::size_t i = 0; i + 1 < top.elements.size(); i += 2) {
        const std::string& member = top.elements[i].text;
        const std::optional<std::int64_t> score = ScoreOf(top.elements[i + 1].text);
        if (member.size() <= kOrderDigits || !score) return std::nullopt;
        page.rows.push_back({static_cast<std::int32_t>(i / 2 + 1), member.substr(kOrderDigits), *score});
    }
    if (own.elements.size() == 2) {
        const std::optional<std::int64_t> score = ScoreOf(own.elements[1].text);
        if (own.elements[0].type != RedisReply::Type::Integer || !score) return std::nullopt;
        page.own = LeaderboardRow{static_cast<std::int32_t>(own.elements[0].integer + 1), {}, *score};
    }
    return page;
}

}  // namespace

RedisLeaderboard::RedisLeaderboard(const RedisAddress& address, std::function<void()> answered)
    : answered(std::move(answered)),
      writeLink(address, {kStoreScore, kClaimName, kReadPage}),
      readLink(address, {kStoreScore, kClaimName, kReadPage}),
      writer([this] { Write(); }),
      reader([this] { Read(); }) {}

RedisLeaderboard::~RedisLeaderboard() {
    WaitForWrites();
    {
        std::lock_guard lock(mutex);
        stopping = true;
        if (!outbox.empty())
            engine::Log::Warning(kTag, std::to_string(outbox.size()) +
                                           " scores and names were not stored: Redis is out of reach (none was "
                                           "acknowledged)");
    }
    queued.notify_all();
    writer.join();
    reader.join();
}

std::optional<std::uint64_t> RedisLeaderboard::Enqueue(BoardWrite write) {
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(mutex);
        if (lastQueued - lastWritten >= kMostWaiting) return std::nullopt;
        outbox.push_back(std::move(write));
        ticket = ++lastQueued;
    }
    queued.notify_all();
    return ticket;
}

std::optional<std::uint64_t> RedisLeaderboard::QueueScore(const std::string& leaderboardId, const std::string& player,
                                                          std::int64_t score) {
    if (score < 0) {
        engine::Log::Warning(kTag, "refused a negative score from \"" + player + "\"");
        return std::nullopt;
    }
    const auto ticket = Enqueue(ScoreToStore{leaderboardId, player, score});
    if (!ticket) engine::Log::Warning(kTag, "refused a score from \"" + player + "\": too many wait to be stored");
    return ticket;
}

std::optional<std::uint64_t> RedisLeaderboard::QueueNameClaim(const std::string& name, const KeyDigest& key) {
    const auto ticket = Enqueue(NameClaim{name, key});
    if (!ticket)
        engine::Log::Warning(kTag, "could not claim \"" + name + "\" for its player now: too many writes wait");
    return ticket;
}

multiplayer::NameOwner RedisLeaderboard::OwnerOf(const std::string& name) const {
    std::lock_guard lock(mutex);
    if (const auto it = owners.find(name); it != owners.end()) return {multiplayer::NameOwner::Known::Held, it->second};
    return {};
}

std::vector<multiplayer::WrittenScore> RedisLeaderboard::TakeWritten() {
    std::lock_guard lock(mutex);
    return std::exchange(outcomes, {});
}

void RedisLeaderboard::WaitForWrites() {
    std::unique_lock lock(mutex);
    const std::uint64_t last = lastQueued;
    // Scores that cannot reach Redis were never acknowledged: giving up on them loses nothing a player was told.
    written.wait(lock, [&] { return lastWritten >= last || !writerUp; });
}

bool RedisLeaderboard::Submit(const std::string& leaderboardId, const std::string& player, std::int64_t score) {
    const std::optional<std::uint64_t> ticket = QueueScore(leaderboardId, player, score);
    if (!ticket) return false;
    std::unique_lock lock(mutex);
    written.wait(lock, [&] { return lastWritten >= *ticket || !writerUp; });
    const auto it = std::find_if(outcomes.begin(), outcomes.end(), [&](const auto& w) { return w.ticket == *ticket; });
    if (it == outcomes.end()) return false;
    const bool stored = it->stored;
    outcomes.erase(it);
    return stored;
}

void RedisLeaderboard::Write() {
    LinkKeeper keeper(writeLink, "the shared leaderboard", "scores wait in the outbox until it is back");
    std::vector<BoardWrite> batch;
    for (;;) {
        std::uint64_t firstTicket = 0;
        {
            std::unique_lock lock(mutex);
            queued.wait_for(lock, std::chrono::milliseconds(LinkKeeper::kRetryMs),
                            [&] { return stopping || !outbox.empty(); });
            if (stopping && (outbox.empty() || !writerUp)) return;
            if (outbox.empty()) continue;
            // Copied, not taken: a batch that does not reach Redis is sent again, in its place.
            firstTicket = lastQueued - outbox.size() + 1;
            batch.assign(outbox.begin(),
                         outbox.begin() + static_cast<std::ptrdiff_t>(std::min(outbox.size(), kMostPerBatch)));
        }
        const bool up = keeper.Up(SteadyMs());
        if (up != writerUp) {
            std::lock_guard lock(mutex);
            writerUp = up;
        }
        written.notify_all();
        if (!up) {
            std::unique_lock lock(mutex);
            queued.wait_for(lock, std::chrono::milliseconds(LinkKeeper::kRetryMs), [&] { return stopping; });
            continue;
        }
        std::vector<RedisCommand> commands;
        commands.reserve(batch.size());
        for (const BoardWrite& write : batch) {
            if (const auto* score = std::get_if<ScoreToStore>(&write))
                commands.push_back(writeLink.Script(kStoreScoreScript,
                                                    {RankingKey(score->leaderboard), MembersKey(score->leaderboard),
                                                     ReachedKey(score->leaderboard)},
                                                    {score->player, std::to_string(score->score)}));
            else if (const auto* claim = std::get_if<NameClaim>(&write))
                commands.push_back(writeLink.Script(kClaimNameScript, {kNamesKey}, {claim->name, Bytes(claim->key)}));
        }
        std::string error;
        auto replies = writeLink.Run(commands, error);
        // A Redis that refuses writes (its disk full, its append-only file failing) has not stored them: they wait
        // in the outbox, unacknowledged, as while it is out of reach.
        if (replies)
            for (const RedisReply& reply : *replies)
                if (reply.type == RedisReply::Type::Error) {
                    error = "it refused the writes: " + reply.text;
                    replies.reset();
                    break;
                }
        if (!replies) {
            keeper.Lost(error);
            std::lock_guard lock(mutex);
            writerUp = false;
            written.notify_all();
            continue;
        }
        {
            std::lock_guard lock(mutex);
            for (std::size_t i = 0; i < batch.size(); ++i) {
                const RedisReply& reply = (*replies)[i];
                bool stored = reply.type == RedisReply::Type::Integer;
                if (const auto* claim = std::get_if<NameClaim>(&batch[i])) {
                    stored = reply.type == RedisReply::Type::Text && reply.text == Bytes(claim->key);
                    if (reply.type == RedisReply::Type::Text && reply.text.size() == claim->key.size()) {
                        KeyDigest holder{};
                        std::copy(reply.text.begin(), reply.text.end(), holder.begin());
                        owners[claim->name] = holder;
                    }
                }
                outcomes.push_back({firstTicket + i, stored});
            }
            outbox.erase(outbox.begin(), outbox.begin() + static_cast<std::ptrdiff_t>(batch.size()));
            lastWritten = firstTicket + batch.size() - 1;
        }
        written.notify_all();
        if (answered) answered();
    }
}

std::uint64_t RedisLeaderboard::AskPage(const std::string& leaderboardId, std::size_t rows, const std::string* player) {
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(mutex);
        ticket = ++lastAsk;
        asks.push_back({ticket, leaderboardId, rows, player != nullptr, player ? *player : std::string()});
    }
    queued.notify_all();
    return ticket;
}

std::vector<multiplayer::PageRead> RedisLeaderboard::TakePages() {
    std::lock_guard lock(mutex);
    return std::exchange(pages, {});
}

void RedisLeaderboard::Read() {
    LinkKeeper keeper(readLink, "reading the shared leaderboard", "board requests are answered as unavailable");
    std::vector<Ask> batch;
    for (;;) {
        {
            std::unique_lock lock(mutex);
            queued.wait_for(lock, std::chrono::milliseconds(LinkKeeper::kRetryMs),
                            [&] { return stopping || !asks.empty(); });
            if (stopping) return;
            batch.assign(std::make_move_iterator(asks.begin()), std::make_move_iterator(asks.end()));
            asks.clear();
        }
        // Tried even with nothing asked, so that the first ask after Redis came back is read.
        const bool up = keeper.Up(SteadyMs());
        if (batch.empty()) continue;
        std::optional<std::vector<RedisReply>> replies;
        if (up) {
            std::vector<RedisCommand> commands;
            for (const Ask& ask : batch)
                commands.push_back(readLink.Script(kReadPageScript,
                                                   {RankingKey(ask.leaderboard), MembersKey(ask.leaderboard)},
                                                   {std::to_string(ask.rows), ask.forPlayer ? "1" : "0", ask.player}));
            std::string error;
            replies = readLink.Run(commands, error);
            if (!replies) keeper.Lost(error);
        }
        {
            std::lock_guard lock(mutex);
            for (std::size_t i = 0; i < batch.size(); ++i) {
                multiplayer::PageRead read{batch[i].ticket, false, {}};
                if (replies)
                    if (std::optional<multiplayer::BoardPage> page = PageOf((*replies)[i])) {
                        read.available = true;
                        read.page = std::move(*page);
                        if (read.page.own) read.page.own->player = batch[i].player;
                    }
                pages.push_back(std::move(read));
            }
        }
        if (answered) answered();
    }
}

}  // namespace redisrooms
