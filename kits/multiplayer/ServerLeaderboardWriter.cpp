/*
 * Runs a single thread that drains a queue of writes in batches and records an outcome for each.
 * Tickets are consecutive and batches are taken from the front, so one number, the last ticket
 * written, tells waiters how far storing has come. The mutex guards the queue, outcomes and
 * counters.
 */
#include "kits/multiplayer/ServerLeaderboardWriter.h"

#include <algorithm>

namespace multiplayer {

// The thread may enter Run immediately, so every member Run uses must be declared before it.
ServerLeaderboardWriter::ServerLeaderboardWriter(std::unique_ptr<ServerLeaderboardTables> t)
    : tables(std::move(t)), thread([this] { Run(); }) {}

ServerLeaderboardWriter::~ServerLeaderboardWriter() {
    {
        // Setting the flag under the lock keeps the thread from missing it between its check and
        // its sleep.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    queued.notify_one();
    thread.join();
}

std::uint64_t ServerLeaderboardWriter::Queue(BoardWrite write) {
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(write));
        ticket = ++lastQueued;
    }
    queued.notify_one();
    return ticket;
}

std::vector<WrittenScore> ServerLeaderboardWriter::TakeWritten() {
    std::lock_guard lock(mutex);
    return std::exchange(outcomes, {});
}

bool ServerLeaderboardWriter::WaitFor(std::uint64_t ticket) {
    std::unique_lock lock(mutex);
    written.wait(lock, [&] { return lastWritten >= ticket; });
    const auto it = std::find_if(outcomes.begin(), outcomes.end(), [&](const WrittenScore& w) { return w.ticket == ticket; });
    // TakeWritten may have collected the outcome already, which also gives false.
    if (it == outcomes.end()) return false;
    const bool stored = it->stored;
    outcomes.erase(it);
    return stored;
}

void ServerLeaderboardWriter::WaitForAll() {
    std::unique_lock lock(mutex);
    // Fixed here, so writes queued later don't prolong the wait.
    const std::uint64_t last = lastQueued;
    written.wait(lock, [&] { return lastWritten >= last; });
}

std::size_t ServerLeaderboardWriter::Waiting() const {
    std::lock_guard lock(mutex);
    return static_cast<std::size_t>(lastQueued - lastWritten);
}

void ServerLeaderboardWriter::Run() {
    std::vector<BoardWrite> batch;
    for (;;) {
        std::uint64_t firstTicket = 0;
        {
            std::unique_lock lock(mutex);
            queued.wait(lock, [&] { return stopping || !queue.empty(); });
            if (queue.empty()) return;  // stopping, with nothing left to store
            // With lastQueued 10 and three writes queued, the first is ticket 8; storing all three
            // sets lastWritten to 8 + 3 - 1 = 10.
            firstTicket = lastQueued - queue.size() + 1;
            const std::size_t count = std::min(queue.size(), kMostPerBatch);
            batch.assign(std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.begin() + static_cast<std::ptrdiff_t>(count)));
            queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
        }
        // The commit, and its sync, happen with the lock let go: the server queues more meanwhile.
        const std::vector<bool> stored = tables->StoreAll(batch);
        {
            std::lock_guard lock(mutex);
            for (std::size_t i = 0; i < batch.size(); ++i) outcomes.push_back({firstTicket + i, stored[i]});
            // Advances for failed writes too, or their waiters would never wake.
            lastWritten = firstTicket + batch.size() - 1;
        }
        written.notify_all();
    }
}

}  // namespace multiplayer
