// The shared leaderboard as the game uses it, against a real room server in this process over loopback: a
// score made while the server is down waits in the save's outbox and reaches the server on a later run; the
// board comes back with the player's own row; the leaderboard panel shows it, or says plainly that the server
// cannot be reached and shows this machine's board.

#include "content/services/SharedLeaderboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "content/services/LeaderboardPanel.h"
#include "content/services/PlatformServices.h"
#include "engine/core/Resources.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/services/GP_Manager.h"
#include "kits/mobile/DesktopGamesServices.h"
#include "kits/multiplayer/ServerLeaderboard.h"
#include "tests/kits/multiplayer/RoomTestKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RuntimeFixture.h"
#include "tests/support/TempDir.h"

namespace {

using multiplayer::LeaderboardRow;
using multiplayer::testing::InProcessRoomServer;

constexpr const char* kBoard = game::GP_Manager::kLeaderboardId;

/// A port nothing listens on: taken from the system, then let go.
std::uint16_t SilentPort() { return InProcessRoomServer().Address().port; }

class SharedLeaderboardTest : public testing_support::RuntimeFixture {
protected:
    /// Runs the server (when there is one) and `step` until `done` holds or 3 s of real time pass.
    bool Until(InProcessRoomServer* server, const std::function<void()>& step, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline) {
            if (server) server->Pump();
            step();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    std::unique_ptr<content::SharedLeaderboard> Open(multiplayer::ConnectionSettings server, const std::string& name) {
        auto shared = content::SharedLeaderboard::Open(runtime, save, server, name);
        EXPECT_TRUE(shared);
        return shared;
    }

    testing_support::LogCapture log;
    testing_support::TempDir dir;
    std::filesystem::path save = dir / "prefs.sqlite";
    std::unique_ptr<multiplayer::ServerLeaderboard> board = multiplayer::ServerLeaderboard::Open(dir / "board.sqlite");
};

TEST_F(SharedLeaderboardTest, AScoreMadeWhileTheServerIsDownWaitsInTheSaveAndReachesItLater) {
    const std::uint16_t port = SilentPort();
    {
        auto shared = Open({"127.0.0.1", port}, "Ada");
        shared->Submit(kBoard, 500, "Ada");
        shared->Submit(kBoard, 300, "Ada");  // lower than what waits: only the best needs to go
        for (int i = 0; i < 30; ++i) shared->Advance(1.0 / 60.0);
        shared->Settle(0.5);  // the game exits: nothing is connected, so nothing is waited for
        ASSERT_EQ(shared->Waiting().size(), 1u);
        EXPECT_EQ(shared->Waiting()[0].score, 500);
    }
    EXPECT_TRUE(board->Top(kBoard, 10).empty());

    // The next run, with the server up: the score goes out once connected and leaves the outbox when stored.
    InProcessRoomServer server({}, board.get(), port);
    auto shared = Open({"127.0.0.1", port}, "Ada");
    ASSERT_TRUE(Until(&server, [&] { shared->Advance(1.0 / 60.0); }, [&] { return shared->Waiting().empty(); }));
    EXPECT_EQ(board->Top(kBoard, 10), (std::vector<LeaderboardRow>{{1, "Ada", 500}}));
}

TEST_F(SharedLeaderboardTest, TheBoardComesWithThePlayersOwnRowAndAFailedFetchSaysSo) {
    InProcessRoomServer server({}, board.get());
    for (const auto& [name, score] : std::vector<std::pair<std::string, std::int64_t>>{{"Bo", 900}, {"Cy", 800}, {"Ada", 100}})
        ASSERT_TRUE(board->Submit(kBoard, name, score));
    auto shared = Open(server.Address(), "Ada");
    std::optional<std::optional<multiplayer::LeaderboardPage>> answer;
    shared->Fetch(kBoard, 2, "Ada", [&](const auto& page) { answer = page; });
    ASSERT_TRUE(Until(&server, [&] { shared->Advance(1.0 / 60.0); }, [&] { return answer.has_value(); }));
    ASSERT_TRUE(*answer);
    EXPECT_EQ((*answer)->rows, (std::vector<LeaderboardRow>{{1, "Bo", 900}, {2, "Cy", 800}}));
    ASSERT_TRUE((*answer)->own);
    EXPECT_EQ(*(*answer)->own, (LeaderboardRow{3, "Ada", 100}));

    auto unreachable = Open({"127.0.0.1", SilentPort()}, "Ada");
    answer.reset();
    unreachable->Fetch(kBoard, 2, "Ada", [&](const auto& page) { answer = page; });
    unreachable->Advance(content::SharedLeaderboard::kFetchTimeout + 0.1);
    ASSERT_TRUE(answer.has_value()) << "a fetch is given up after its time";
    EXPECT_FALSE(*answer);
}

/// The panel as the desktop game opens it, with the shared leaderboard configured.
class SharedLeaderboardPanelTest : public SharedLeaderboardTest {
protected:
    void Start(multiplayer::ConnectionSettings server) {
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        ASSERT_TRUE(engine::PreferenceStore::Open(save));
        content::PlatformServiceSettings settings;
        settings.playerName = "Ada";
        settings.sharedLeaderboard = server;
        content::StartPlatformServices(runtime, save, settings);
        StepSeconds(1.0);  // signed in
        services = dynamic_cast<mobile::DesktopGamesServices*>(mobile::GamesServices::Current());
        ASSERT_TRUE(services && services->LastSignedInAccount());
        services->SubmitScore(kBoard, 100, "");
        panel = runtime.PersistentScene().FindActiveComponent<content::LeaderboardPanel>();
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override {
        mobile::AdsClient::Install(mobile::AdNetwork::Primary, nullptr);
        mobile::AdsClient::Install(mobile::AdNetwork::Secondary, nullptr);
        mobile::GamesServices::Install(nullptr);
        content::SharedLeaderboard::Install(nullptr);
        engine::PreferenceStore::Close();
    }
    void Frame() { runtime.Step(kFrame); }

    mobile::DesktopGamesServices* services = nullptr;
    content::LeaderboardPanel* panel = nullptr;
};

TEST_F(SharedLeaderboardPanelTest, ShowsTheSharedBoardWithThePlayersRowMarked) {
    InProcessRoomServer server({}, board.get());
    ASSERT_TRUE(board->Submit(kBoard, "Bo", 900));
    Start(server.Address());
    // The score the services took reached the server too.
    ASSERT_TRUE(Until(&server, [&] { Frame(); }, [&] { return board->Standing(kBoard, "Ada").has_value(); }));

    panel->Open(kBoard);
    EXPECT_EQ(panel->rows[0].name->text, "Ada") << "this machine's board first, while the shared one is fetched";
    ASSERT_TRUE(Until(&server, [&] { Frame(); }, [&] { return panel->sourceNote->text.rfind("Shared board", 0) == 0; }));
    EXPECT_EQ(panel->rows[0].name->text, "Bo");
    EXPECT_EQ(panel->rows[1].name->text, "Ada");
    EXPECT_EQ(panel->rows[1].plate->color, panel->playerColor);
    EXPECT_EQ(panel->rows[0].plate->color, panel->plateColor);
}

TEST_F(SharedLeaderboardPanelTest, SaysThatItShowsThisMachinesBoardWhenTheServerCannotBeReached) {
    Start({"127.0.0.1", SilentPort()});
    panel->Open(kBoard);
    StepSeconds(content::SharedLeaderboard::kFetchTimeout + 0.5);
    EXPECT_NE(panel->sourceNote->text.find("cannot be reached: this is this machine's board"), std::string::npos)
        << panel->sourceNote->text;
    EXPECT_EQ(panel->rows[0].name->text, "Ada");
    EXPECT_EQ(panel->rows[0].score->text, "100");
    ASSERT_EQ(content::SharedLeaderboard::Current()->Waiting().size(), 1u) << "the score waits for the server";
}

}  // namespace
