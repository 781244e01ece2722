/*
 * Carries scores from the save to a room server and brings the server's ranking back. A score is
 * first written to the outbox in the save, then sent, and leaves the outbox only when the server
 * says it is stored, so it outlives lost connections and restarts. `sent` links request numbers to
 * the scores awaiting an answer on the present connection, and `fetches` holds the ranking
 * requests with their deadlines. Advance drives it all once a frame: it connects when due, lets
 * the client deliver its callbacks and gives up late fetches. Settle is the blocking way out, for
 * sending what is left before the connection is closed.
 */
#include "content/services/SharedLeaderboard.h"

#include <chrono>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/RuntimeLocal.h"
#include "engine/core/Time.h"

namespace content {
namespace {

constexpr const char* kTag = "leaderboard";

engine::RuntimeLocal<std::unique_ptr<SharedLeaderboard>> installed;

std::string ScoreText(const mobile::QueuedScore& score) {
    return "score " + std::to_string(score.score) + " on \"" + score.leaderboardId + "\"";
}

}  // namespace

// Returns null when the save cannot hold the outbox. That result may go straight to Install, after
// which Current gives null and callers skip the shared board. A client passed in is used as it is;
// only one made here gets the player's key.
std::unique_ptr<SharedLeaderboard> SharedLeaderboard::Open(engine::Runtime& runtime, const std::filesystem::path& savePath,
                                                           const multiplayer::ConnectionSettings& server,
                                                           const std::string& playerName,
                                                           std::unique_ptr<multiplayer::RoomClient> client) {
    std::unique_ptr<mobile::SaveTables> tables = mobile::SaveTables::Open(savePath, mobile::ScoreOutbox::kSchema, kTag);
    if (!tables) {
        engine::Log::Error(kTag, "the save cannot keep scores for the shared leaderboard; they stay on this computer only");
        return nullptr;
    }
    if (!client) {
        client = std::make_unique<multiplayer::RoomClient>();
        // The scores go under the player's name, which the server holds for the save's key.
        if (const std::optional<mobile::PlayerKey> key = mobile::PlayerKey::StoredOrMade()) client->SetPlayerKey(*key);
    }
    return std::unique_ptr<SharedLeaderboard>(
        new SharedLeaderboard(runtime, std::move(tables), server, playerName, std::move(client)));
}

// The outbox works on *tables, so `tables` must be declared before `outbox` in the class: members
// are initialised in the order of declaration.
SharedLeaderboard::SharedLeaderboard(engine::Runtime& runtime, std::unique_ptr<mobile::SaveTables> t,
                                     const multiplayer::ConnectionSettings& settings, const std::string& playerName,
                                     std::unique_ptr<multiplayer::RoomClient> roomClient)
    : engine::RuntimeSystem(runtime), tables(std::move(t)), outbox(*tables), server(settings), client(std::move(roomClient)) {
    client->AddCallbackTarget(*this);
    client->SetNickname(playerName);
    // The connection is made while the game starts, so scores made during the first race find it up.
    const std::size_t waiting = outbox.Pending().size();
    if (waiting > 0)
        engine::Log::Info(kTag, std::to_string(waiting) + " score(s) wait in the save for the shared leaderboard at " + server.Text());
}

// Unregisters while the client still exists, so it keeps no pointer to a destroyed target. Nothing
// is sent or waited for here; that is Settle's work, and it has to come first.
SharedLeaderboard::~SharedLeaderboard() { client->RemoveCallbackTarget(*this); }

// Null without a current runtime, and also when nothing was installed or Open failed, so callers
// check the result each time.
SharedLeaderboard* SharedLeaderboard::Current() {
    if (!engine::Runtime::HasCurrent()) return nullptr;
    return installed->get();
}

void SharedLeaderboard::Install(std::unique_ptr<SharedLeaderboard> shared) { *installed = std::move(shared); }

void SharedLeaderboard::TakeName(const std::string& playerName) {
    // The server names a score by the connection's nickname, so the connection carries the player's name.
    if (!playerName.empty() && client->Nickname() != playerName) client->SetNickname(playerName);
}

// The score is saved before it is sent, so a crash or a lost connection in between does not lose
// it. Over a live connection everything still waiting goes out, not just this score.
void SharedLeaderboard::Submit(const std::string& leaderboardId, std::int64_t score, const std::string& playerName) {
    TakeName(playerName);
    if (!outbox.Queue(leaderboardId, score)) {
        // It still goes out over a live connection, once, without being remembered.
        engine::Log::Error(kTag, "the save refused to keep score " + std::to_string(score) +
                                     " for the shared leaderboard; it is sent only if the server is connected now");
        // The request number is not noted in `sent`, so the answer finds no entry in
        // OnScoreSubmitted and is ignored.
        if (client->IsWelcomed()) client->SubmitScore(leaderboardId, score);
        return;
    }
    if (client->IsWelcomed())
        SendWaiting();
    else
        ConnectSoon();
}

// `done` is called at most once, with a page or with nullopt after a time-out, a lost connection
// or a server without a board. It runs later, from the client's callbacks or Advance, so what it
// captures must still be valid then.
void SharedLeaderboard::Fetch(const std::string& leaderboardId, int rows, const std::string& playerName, PageHandler done) {
    TakeName(playerName);
    // The deadline counts from this call, so time spent connecting uses it up too. The final 0
    // marks a request not yet sent.
    fetches.push_back({leaderboardId, rows, std::move(done), clock + kFetchTimeout, 0});
    if (client->IsWelcomed())
        SendFetches();
    else
        ConnectSoon();
}

void SharedLeaderboard::LateFrame() { Advance(engine::Time::UnscaledDelta()); }

// Service runs before the deadlines are checked, so an answer that arrives in the very frame a
// fetch would expire still counts.
void SharedLeaderboard::Advance(double seconds) {
    clock += seconds;
    ConnectIfDue();
    client->Service();
    // Fetches that were not answered in time are given up; the panel then shows this computer's board.
    for (std::size_t i = 0; i < fetches.size();) {
        // A fetch expires when the clock reaches its deadline: with a deadline of 12.0 it still
        // waits at 11.98 and is given up at 12.0.
        if (fetches[i].deadline > clock) {
            ++i;
            continue;
        }
        // Taken out of the list before its handler runs, because the handler may call Fetch and
        // add to the list. An index survives that where an iterator might not, and it stays put
        // after the erase, since the next fetch has moved into its place.
        FetchRequest expired = std::move(fetches[i]);
        fetches.erase(fetches.begin() + static_cast<std::ptrdiff_t>(i));
        engine::Log::Warning(kTag, "the shared leaderboard at " + server.Text() + " did not answer in time");
        if (expired.done) expired.done(std::nullopt);
    }
}

void SharedLeaderboard::ConnectIfDue() {
    if (client->State() != multiplayer::ClientState::Disconnected || clock < nextAttempt) return;
    // The first attempt is made while the game starts; later ones only while something waits for the server.
    if (attempted && fetches.empty() && outbox.Pending().empty()) {
        // Moving the next attempt on even when idle means the outbox is asked once per interval
        // rather than every frame.
        nextAttempt = clock + kRetryInterval;
        return;
    }
    attempted = true;
    // Set before connecting, so an attempt that fails at once is not repeated in the next frame.
    nextAttempt = clock + kRetryInterval;
    client->ConnectUsingSettings(server);
}

// Blocks the caller for up to `seconds`. It calls Service directly rather than Advance, so no
// fetch expires and no new connection is started meanwhile.
void SharedLeaderboard::Settle(double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    // Waits for answers to sent scores, or for pending ones once the server has welcomed the
    // client. A connection still being made with nothing sent is not waited for. A score the
    // server declines stays pending, so it can hold the loop until the time is up.
    const auto waiting = [&] { return !sent.empty() || (client->IsWelcomed() && !outbox.Pending().empty()); };
    while (Clock::now() < until && client->IsConnected() && waiting()) {
        client->Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!outbox.Pending().empty())
        engine::Log::Info(kTag, std::to_string(outbox.Pending().size()) +
                                    " score(s) stay in the save until the shared leaderboard at " + server.Text() + " stores them");
    // The farewell leaves now, so the server lets go of the connection at once rather than after its time-out.
    client->Disconnect();
    client->Service();
}

// Skips scores already awaiting an answer, so calling it repeatedly does not send them twice on
// one connection. With scores 4 and 5 pending and 4 in `sent`, only 5 goes out.
void SharedLeaderboard::SendWaiting() {
    for (const mobile::QueuedScore& score : outbox.Pending()) {
        const bool alreadySent =
            std::any_of(sent.begin(), sent.end(), [&](const auto& each) { return each.second.id == score.id; });
        if (alreadySent) continue;
        // A request number of 0 means nothing was sent; the score stays unmarked and is tried
        // again at the next call.
        if (const std::uint32_t request = client->SubmitScore(score.leaderboardId, score.score)) sent[request] = score;
    }
}

// Safe to repeat: a fetch that has its number is passed over, and one that got 0 back is tried
// again next time, until its deadline.
void SharedLeaderboard::SendFetches() {
    for (FetchRequest& fetch : fetches)
        if (fetch.request == 0) fetch.request = client->RequestLeaderboard(fetch.leaderboardId, fetch.rows);
}

void SharedLeaderboard::OnConnectedToMasterServer() {
    engine::Log::Info(kTag, "connected to the shared leaderboard at " + server.Text());
    // `sent` was emptied when the last connection ended, so everything in the outbox goes out
    // again. A score whose answer was lost on the way can therefore reach the server twice.
    SendWaiting();
    SendFetches();
}

void SharedLeaderboard::OnDisconnected(multiplayer::DisconnectCause cause) {
    // What was sent without an answer stays in the outbox and goes again on the next connection.
    sent.clear();
    const std::size_t waiting = outbox.Pending().size();
    // A disconnect the client asked for itself, as at the end of Settle, is no failure and gets no
    // warning.
    if ((waiting > 0 || !fetches.empty()) && cause != multiplayer::DisconnectCause::ClientRequest)
        engine::Log::Warning(kTag, std::string("the shared leaderboard at ") + server.Text() + " cannot be reached (" +
                                       multiplayer::DisconnectCauseName(cause) + "); " + std::to_string(waiting) +
                                       " score(s) wait in the save for the next connection");
    // All fetches fail here, sent or not. They are moved out first so that a handler calling Fetch
    // again adds to a fresh list, and its new request waits for the next connection instead of
    // failing in this loop.
    std::vector<FetchRequest> failed = std::move(fetches);
    fetches.clear();
    for (FetchRequest& fetch : failed)
        if (fetch.done) fetch.done(std::nullopt);
}

void SharedLeaderboard::OnScoreSubmitted(std::uint32_t request, bool stored) {
    const auto it = sent.find(request);
    if (it == sent.end()) return;
    // Copied, because the erase on the next line destroys the entry it comes from.
    const mobile::QueuedScore score = it->second;
    sent.erase(it);
    // The entry has left `sent` but not the outbox, so the score goes out again with the next
    // Submit or connection, not straight away.
    if (!stored) {
        engine::Log::Warning(kTag, "the shared leaderboard at " + server.Text() + " did not store " + ScoreText(score) +
                                       "; it stays in the save");
        return;
    }
    // The one place a score leaves the outbox, and only after the server has confirmed it.
    outbox.Remove(score.id);
    engine::Log::Info(kTag, ScoreText(score) + " stored on the shared leaderboard at " + server.Text());
}

void SharedLeaderboard::OnLeaderboardReceived(const multiplayer::LeaderboardPage& page) {
    const auto it = std::find_if(fetches.begin(), fetches.end(),
                                 [&](const FetchRequest& fetch) { return fetch.request == page.request; });
    // An answer to a fetch that has already timed out finds no entry and is dropped, so its
    // handler is not called a second time.
    if (it == fetches.end()) return;
    FetchRequest answered = std::move(*it);
    fetches.erase(it);
    if (!page.available) engine::Log::Warning(kTag, "the room server at " + server.Text() + " keeps no shared leaderboard");
    // A server without a board gives nullopt just as a time-out does, so the handler cannot tell
    // them apart; a board with no scores yet still arrives as a page.
    if (answered.done) answered.done(page.available ? std::optional<multiplayer::LeaderboardPage>(page) : std::nullopt);
}

}  // namespace content
