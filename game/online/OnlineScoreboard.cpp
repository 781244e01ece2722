/*
 * Publishes the local player's drift points to the room and draws the race standings from what the
 * room sends back. While racing, OnFrame sends the running score; when the race settles, Finished
 * sends the last one and raceOver stops the running updates. Standings merges two sources on each
 * draw: a player's room score, and finalScores, which wins once that actor has finished. The work
 * of each frame, the finish and the drawing are skipped unless an online race is on and the client
 * is in a room.
 */
#include "game/online/OnlineScoreboard.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"
#include "game/online/NetworkedCar.h"
#include "game/race/GameplayManager.h"
#include "game/race/PlayerManager.h"
#include "kits/multiplayer/ProtocolNames.h"

namespace game {
namespace {

constexpr const char* kTag = "online";
constexpr std::int32_t kOnline = 1;
// (px on a 1080-line screen; scaled with the screen's height as the canvases are)
constexpr float kReferenceHeight = 1080.0f;
constexpr float kPanelWidth = 420.0f;
constexpr float kMargin = 24.0f;
/// Below the race screen's clock and target scores at the top right, so the standings cover neither.
constexpr float kPanelTop = 24.0f + 124.0f + 14.0f + 250.0f + 14.0f;
constexpr float kFontScale = 1.6f;

bool Online() {
    const GameplayManager* race = GameplayManager::Instance();
    return race && race->Mode() == kOnline && RoomService::Client().InRoom();
}

// Running and final scores share this rounding, so they compare as whole points; halves go away
// from zero, e.g. 1249.5 becomes 1250.
std::int32_t Points(float score) { return static_cast<std::int32_t>(std::lround(score)); }

}  // namespace

// The own car is kept as a handle and checked at each use, since it may not have spawned yet.
void OnlineScoreboard::OnEnable() {
    registration.emplace(*this);
    spawned = GameplayManager::OnPlayerSpawned.Connect([this](PlayerManager& own) { player = engine::Handle<PlayerManager>(&own); });
    finished = GameplayManager::OnRaceSettled.Connect([this](const RaceResult& result) { Finished(result.score); });
}

// Both connections hold lambdas that capture this, so they must end together with the room
// registration.
void OnlineScoreboard::OnDisable() {
    registration.reset();
    spawned.Disconnect();
    finished.Disconnect();
}

void OnlineScoreboard::OnFirstFrame() {
    if (!Online()) return;
    multiplayer::RoomClient& client = RoomService::Client();
    client.SetLocalPlayerProperties({{std::string(multiplayer::kPlayerLoadedLevelKey), true}});
    // Cars made before this component listened.
    for (const auto& [viewId, object] : client.Objects()) OnObjectSpawned(object);
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test. The
// set counts an owner once, even if a car is met both in the first-frame catch-up and through the
// callback.
void OnlineScoreboard::OnObjectSpawned(const multiplayer::NetworkedObject& object) {
    if (object.path.rfind(multiplayer::kNetworkedCarsFolder, 0) == 0) carOwners.insert(object.owner);
}

void OnlineScoreboard::OnFrame() {
    if (!Online()) return;
    // Remembered, so a finisher who leaves keeps a name in the results.
    for (const multiplayer::Player* each : RoomService::Client().PlayerList()) nicknames[each->actorNumber] = each->nickname;
    // Placed after the nickname loop, so names are still gathered while others finish.
    if (raceOver) return;
    sinceSent += engine::Time::UnscaledDelta();
    const PlayerManager* own = player.Get();
    // Without a car the timer keeps running, so the first score goes out as soon as the car is
    // known.
    if (!own || sinceSent < kScoreInterval) return;
    sinceSent = 0.0f;
    const std::int32_t points = Points(own->totalDriftPoints);
    if (points == lastSent) return;
    // lastSent moves only when the send is accepted; a refused score is tried again at the next
    // interval. Its start value of -1 lets a first score of 0 through.
    if (RoomService::Client().SetScore(points)) lastSent = points;
}

// Only the first settled result counts. It is entered in finalScores here, so the own standing
// does not depend on the event coming back.
void OnlineScoreboard::Finished(float score) {
    if (raceOver || !Online()) return;
    raceOver = true;
    multiplayer::RoomClient& client = RoomService::Client();
    const std::int32_t points = Points(score);
    client.SetScore(points);
    client.RaiseEvent(multiplayer::kFinishEventCode, {{std::string(multiplayer::kFinishPointsKey), points}});
    finalScores[client.LocalActorNumber()] = points;
    ReportRemoteCars();
}

void OnlineScoreboard::ReportRemoteCars() const {
    for (const engine::SceneObject* object : engine::Runtime::Current().ActiveScene().Objects())
        if (const auto* car = object->FindComponent<NetworkedCar>(); car && !car->IsMine())
            engine::Log::Info(kTag, "Another player's car " + std::to_string(car->ViewId()) + ": " +
                                        std::to_string(car->StatesReceived()) + " states received, moved " +
                                        std::to_string(static_cast<int>(car->DistanceReceived())) + " m");
}

void OnlineScoreboard::OnRoomEvent(const multiplayer::RoomEvent& event) {
    // Negative points become 0, and a later finish message from the same sender replaces the
    // earlier one.
    if (event.code != multiplayer::kFinishEventCode) return;
    // The sender is who the server says sent it; the score is checked like any value from outside.
    finalScores[event.sender] = std::max(0, multiplayer::PropertyInt(event.content, multiplayer::kFinishPointsKey));
    // The sender's name is taken at once, since the player may leave before the next OnFrame
    // collects it.
    for (const multiplayer::Player* each : RoomService::Client().PlayerList())
        if (each->actorNumber == event.sender) nicknames[each->actorNumber] = each->nickname;
}

// Builds the list afresh: players present first, then finishers who left, then sorting, ranks and
// winner in that order, as each step relies on the one before. A player who leaves without
// finishing drops out.
std::vector<OnlineScoreboard::Standing> OnlineScoreboard::Standings() const {
    std::vector<Standing> standings;
    std::set<std::int32_t> present;
    bool everyoneFinished = true;
    for (const multiplayer::Player* each : RoomService::Client().PlayerList()) {
        present.insert(each->actorNumber);
        Standing standing{each->actorNumber, each->nickname, each->Score(), false, each->isLocal};
        if (const auto it = finalScores.find(each->actorNumber); it != finalScores.end()) {
            standing.score = it->second;
            standing.finished = true;
        }
        // The own row shows the car's current points, which can be ahead of the last score sent.
        if (each->isLocal && !standing.finished)
            if (const PlayerManager* own = player.Get()) standing.score = Points(own->totalDriftPoints);
        everyoneFinished = everyoneFinished && standing.finished;
        standings.push_back(standing);
    }
    for (const auto& [actor, score] : finalScores)
        if (!present.contains(actor)) {
            const auto name = nicknames.find(actor);
            // A finisher whose name was never seen, or was empty, is listed by actor number, e.g.
            // "Player 3".
            const bool named = name != nicknames.end() && !name->second.empty();
            Standing gone{actor, named ? name->second : "Player " + std::to_string(actor), score, true, false};
            gone.left = true;
            standings.push_back(gone);
        }
    // Stable, so equal scores keep their order and rows do not swap places between frames.
    std::stable_sort(standings.begin(), standings.end(), [](const Standing& a, const Standing& b) { return a.score > b.score; });
    // Runs from the top because a tie copies the rank above it: 900, 700, 700, 500 rank 1, 2, 2,
    // 4.
    for (std::size_t i = 0; i < standings.size(); ++i)
        standings[i].rank = i > 0 && standings[i].score == standings[i - 1].score ? standings[i - 1].rank : static_cast<int>(i) + 1;
    // Only players still present can hold the result open. Everyone sharing rank 1 wins.
    if (everyoneFinished && !standings.empty() && standings.front().finished)
        for (Standing& standing : standings) standing.winner = standing.rank == 1;
    return standings;
}

void OnlineScoreboard::OnGui() {
    if (!engine::UiSystem::GuiActive() || !Online()) return;
    const engine::Vec2 screen = engine::Input::ScreenSize();
    const float scale = screen.y / kReferenceHeight;
    // On a 1280x720 screen the scale is 2/3, so the panel's left edge is at 1280 - 444 * 2/3 = 984
    // and its top at 426 * 2/3 = 284. The zero height below lets the window fit its rows.
    ImGui::SetNextWindowPos({screen.x - (kPanelWidth + kMargin) * scale, kPanelTop * scale});
    ImGui::SetNextWindowSize({kPanelWidth * scale, 0.0f});
    ImGui::Begin("##scores", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                          ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoInputs);
    ImGui::SetWindowFontScale(scale * kFontScale);
    for (const Standing& standing : Standings()) {
        const ImVec4 color = standing.winner  ? ImVec4(1.0f, 0.80f, 0.22f, 1.0f)
                             : standing.isLocal ? ImVec4(1.0f, 0.55f, 0.08f, 1.0f)
                                                : ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
        // Leavers also count as finished, so "left" has to be tested first.
        const char* mark = standing.winner ? "  WINNER" : standing.left ? "  (left)" : standing.finished ? "  (finished)" : "";
        ImGui::TextColored(color, "%d. %s  %d%s", standing.rank, standing.nickname.c_str(), standing.score, mark);
    }
    ImGui::End();
}

}  // namespace game
