/*
 * Puts a synchronous front on two connections to one leaderboard file. Scores and name claims go
 * to the writer, which stores them on its own thread and reports each outcome by ticket, while
 * boards and names are read directly through the reader on the calling thread. A queued score
 * therefore shows up in a page only after its batch has been committed.
 */
#include "kits/multiplayer/ServerLeaderboard.h"

#include <utility>

#include "engine/core/Log.h"

namespace multiplayer {
namespace {

constexpr const char* kTag = "leaderboard";

}  // namespace

std::unique_ptr<ServerLeaderboard> ServerLeaderboard::Open(const std::filesystem::path& path) {
    std::unique_ptr<ServerLeaderboardTables> writer = ServerLeaderboardTables::OpenForWriting(path);
    if (!writer) return nullptr;
    // Must come after the writer: this connection neither creates the file nor sets up its tables.
    std::unique_ptr<ServerLeaderboardTables> reader = ServerLeaderboardTables::OpenForReading(path);
    if (!reader) return nullptr;
    return std::unique_ptr<ServerLeaderboard>(new ServerLeaderboard(std::move(reader), std::move(writer)));
}

ServerLeaderboard::ServerLeaderboard(std::unique_ptr<ServerLeaderboardTables> r, std::unique_ptr<ServerLeaderboardTables> w)
    : reader(std::move(r)), writer(std::move(w)) {}

// Members are destroyed in reverse order, so the writer stores its queue and joins its thread
// before the reader closes.
ServerLeaderboard::~ServerLeaderboard() = default;

std::optional<std::uint64_t> ServerLeaderboard::Queue(const std::string& leaderboardId, const std::string& player,
                                                      std::int64_t score) {
    if (score < 0) {
        engine::Log::Warning(kTag, "refused a negative score from \"" + player + "\"");
        return std::nullopt;
    }
    // Waiting also counts the batch being committed, so a slow disk fills this limit too.
    if (writer.Waiting() >= kMostWaiting) {
        engine::Log::Warning(kTag, "refused a score from \"" + player + "\": too many wait to be stored");
        return std::nullopt;
    }
    // The server knows a player only by name, so the name is the player's id as well.
    return writer.Queue(ScoreToStore{leaderboardId, player, score});
}

std::optional<std::uint64_t> ServerLeaderboard::QueueClaim(const std::string& name, const KeyDigest& key) {
    if (writer.Waiting() >= kMostWaiting) {
        engine::Log::Warning(kTag, "could not claim \"" + name + "\" for its player now: too many writes wait");
        return std::nullopt;
    }
    return writer.Queue(NameClaim{name, key});
}

std::optional<KeyDigest> ServerLeaderboard::KeyOf(const std::string& name) const { return reader->KeyOf(name); }

std::vector<WrittenScore> ServerLeaderboard::TakeWritten() { return writer.TakeWritten(); }

void ServerLeaderboard::WaitForWrites() { writer.WaitForAll(); }

bool ServerLeaderboard::Submit(const std::string& leaderboardId, const std::string& player, std::int64_t score) {
    const std::optional<std::uint64_t> ticket = Queue(leaderboardId, player, score);
    // A refused score has no ticket and returns at once. WaitFor removes the outcome it finds, so
    // TakeWritten won't report this score again.
    return ticket && writer.WaitFor(*ticket);
}

std::vector<LeaderboardRow> ServerLeaderboard::Top(const std::string& leaderboardId, std::size_t rows) const {
    return Page(leaderboardId, rows, nullptr).rows;
}

std::optional<LeaderboardRow> ServerLeaderboard::Standing(const std::string& leaderboardId, const std::string& player) const {
    // Zero rows makes the query's LIMIT 0, leaving only the player's own row to look up.
    return Page(leaderboardId, 0, &player).own;
}

BoardPage ServerLeaderboard::Page(const std::string& leaderboardId, std::size_t rows, const std::string* player) const {
    return reader->Read(leaderboardId, rows, player);
}

NameOwner ServerLeaderboard::OwnerOf(const std::string& name) const {
    if (const std::optional<KeyDigest> key = KeyOf(name)) return {NameOwner::Known::Held, *key};
    return {NameOwner::Known::Free, {}};
}

std::uint64_t ServerLeaderboard::AskPage(const std::string& leaderboardId, std::size_t rows, const std::string* player) {
    // Braced initialisers run left to right, so the id is raised before the page is read; the
    // first call stores and returns 1.
    pagesRead.push_back({++lastPage, true, Page(leaderboardId, rows, player)});
    return lastPage;
}

std::vector<PageRead> ServerLeaderboard::TakePages() { return std::exchange(pagesRead, {}); }

}  // namespace multiplayer
