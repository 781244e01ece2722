#pragma once
// The shared leaderboards in a Redis several room servers share, ranked as the server's own file ranks them: each
// player's best per board in a sorted set (equal scores by who reached them first), so the top rows and a
// player's place are O(log n) reads, and which player key holds each nickname in a hash. Scores and claims of
// names wait in an outbox that a writer thread empties into Redis, many to a pipeline; each counts as stored
// only once Redis answered, which a Redis that syncs its append-only file before it answers (appendfsync
// always) does only once the write is on its disk. While Redis is out of reach they wait, and go as soon as it is
// back. Pages are read by a reader thread of their own; asked while Redis is out of reach, they come back
// unavailable at once.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "kits/multiplayer/SharedBoard.h"
#include "kits/redisrooms/RedisLink.h"

namespace redisrooms {

class RedisLeaderboard final : public multiplayer::SharedBoard {
public:
    /// Scores and claims that may wait at once; more are refused until Redis takes some.
    static constexpr std::size_t kMostWaiting = 8192;
    /// Most writes in one pipeline.
    static constexpr std::size_t kMostPerBatch = 512;

    /// `answered` is called from the board's threads whenever outcomes or pages are ready to take (to wake the
    /// server's loop).
    explicit RedisLeaderboard(const RedisAddress& address, std::function<void()> answered = {});
    /// Stores what still waits while Redis answers, then ends the threads.
    ~RedisLeaderboard() override;

    std::optional<std::uint64_t> QueueScore(const std::string& leaderboardId, const std::string& player,
                                            std::int64_t score) override;
    std::optional<std::uint64_t> QueueNameClaim(const std::string& name, const multiplayer::KeyDigest& key) override;
    /// The names this server saw settled: a name's key never changes, so those are known; others are asked.
    multiplayer::NameOwner OwnerOf(const std::string& name) const override;
    std::vector<multiplayer::WrittenScore> TakeWritten() override;
    void WaitForWrites() override;
    std::uint64_t AskPage(const std::string& leaderboardId, std::size_t rows, const std::string* player) override;
    std::vector<multiplayer::PageRead> TakePages() override;

    /// Stores one score and waits for Redis to take it; false when the score is refused or Redis is out of reach.
    bool Submit(const std::string& leaderboardId, const std::string& player, std::int64_t score);

private:
    struct Ask {
        std::uint64_t ticket = 0;
        std::string leaderboard;
        std::size_t rows = 0;
        bool forPlayer = false;
        std::string player;
    };
    void Write();
    void Read();
    std::optional<std::uint64_t> Enqueue(multiplayer::BoardWrite write);

    const std::function<void()> answered;
    RedisLink writeLink;
    RedisLink readLink;
    mutable std::mutex mutex;
    std::condition_variable queued;              ///< a write or an ask came in, or the threads are to stop
    std::condition_variable written;             ///< writes have outcomes, or the writer lost Redis
    std::deque<multiplayer::BoardWrite> outbox;  ///< tickets lastQueued - outbox.size() + 1 .. lastQueued
    std::vector<multiplayer::WrittenScore> outcomes;
    std::uint64_t lastQueued = 0;
    std::uint64_t lastWritten = 0;
    bool writerUp = true;  ///< false once the writer found Redis out of reach, until it is back
    std::deque<Ask> asks;
    std::vector<multiplayer::PageRead> pages;
    std::uint64_t lastAsk = 0;
    std::unordered_map<std::string, multiplayer::KeyDigest> owners;  ///< names settled, and the key that holds each
    bool stopping = false;
    std::thread writer;  ///< last, so that they start with everything above in place
    std::thread reader;
};

}  // namespace redisrooms
