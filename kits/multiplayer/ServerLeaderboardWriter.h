#pragma once
// The thread that stores the shared boards' scores and the names players claim, off the server's network loop:
// they wait in a queue, and whatever waits when the writer comes round is stored in one transaction (one sync for
// the lot); each write's outcome is handed back, in the order queued, once it is on disk or known to have failed.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "kits/multiplayer/ServerLeaderboardTables.h"

namespace multiplayer {

struct WrittenScore {
    std::uint64_t ticket = 0;
    bool stored = false;  ///< on disk; false when the file refused it
};

class ServerLeaderboardWriter {
public:
    /// Most writes stored in one transaction.
    static constexpr std::size_t kMostPerBatch = 1024;

    explicit ServerLeaderboardWriter(std::unique_ptr<ServerLeaderboardTables> tables);
    /// Stores what still waits, then ends the thread.
    ~ServerLeaderboardWriter();
    ServerLeaderboardWriter(const ServerLeaderboardWriter&) = delete;
    ServerLeaderboardWriter& operator=(const ServerLeaderboardWriter&) = delete;

    /// Queues one score or claim; the ticket its outcome will carry, counting up from 1.
    std::uint64_t Queue(BoardWrite write);
    /// The outcomes that came in since the last call, in the order queued.
    std::vector<WrittenScore> TakeWritten();
    /// Waits until the score of `ticket` has an outcome and takes that one out of what TakeWritten hands back.
    bool WaitFor(std::uint64_t ticket);
    /// Waits until every score queued so far has an outcome.
    void WaitForAll();
    /// Scores queued that have no outcome yet.
    std::size_t Waiting() const;

private:
    void Run();

    std::unique_ptr<ServerLeaderboardTables> tables;  ///< the writer thread's only, once it runs
    mutable std::mutex mutex;
    std::condition_variable queued;   ///< a score came in, or the writer is to stop
    std::condition_variable written;  ///< a batch has its outcomes
    std::deque<BoardWrite> queue;     ///< tickets lastQueued - queue.size() + 1 .. lastQueued
    std::vector<WrittenScore> outcomes;
    std::uint64_t lastQueued = 0;
    std::uint64_t lastWritten = 0;
    bool stopping = false;
    std::thread thread;  ///< last, so that it starts with everything above in place
};

}  // namespace multiplayer
