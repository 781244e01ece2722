/*
 * Drives the online lobby against a room server running in the same process: login, creating and
 * joining rooms, the ready and start rule, leaving, lost connections and the paged room list. The
 * fixture builds a bare lobby in code, and the tests call its handlers or click the buttons on its
 * lines. Replies take several frames, so a test runs frames until the client or the lobby reaches
 * the expected state, and only then checks panels and lines. Other clients play the remaining
 * players. The helpers read through the shared lobby pointer, so BuildLobby() has to come before
 * any of them.
 */
#include "game/online/LobbyMainPanel.h"

#include <algorithm>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/TextLabel.h"
#include "game/online/PlayerListEntry.h"
#include "game/online/RoomListEntry.h"
#include "game/online/PagedRoomList.h"
#include "tests/game/online/support/OnlineFixture.h"

namespace {

using game::LobbyMainPanel;
using game::PlayerListEntry;
using game::RoomListEntry;
using testing_support::LogLinesContaining;

// The order of the first calls decides where a test begins: a lobby built after ConnectClient()
// opens on the selection panel, one built without it on the login panel.
class LobbyMainPanelTest : public testing_support::OnlineFixture {
protected:
    /// The lobby with its seven panels and plain line templates, started one frame later.
    LobbyMainPanel& BuildLobby() {
        engine::SceneObject& root = Create("Lobby");
        lobby = &root.AddComponent<LobbyMainPanel>();
        // Pairs each panel field with the name of its child object. ShownPanel() reports these
        // names, so the expectations in the tests depend on them. The element type is deduced from
        // the first entry, which is why only that one spells out std::pair.
        for (auto [slot, name] : {std::pair{&LobbyMainPanel::ConnectingPanel, "ConnectingPanel"},
                                  {&LobbyMainPanel::LoginPanel, "LoginPanel"},
                                  {&LobbyMainPanel::SelectionPanel, "SelectionPanel"},
                                  {&LobbyMainPanel::CreateRoomPanel, "CreateRoomPanel"},
                                  {&LobbyMainPanel::JoinRandomRoomPanel, "JoinRandomRoomPanel"},
                                  {&LobbyMainPanel::RoomListPanel, "RoomListPanel"},
                                  {&LobbyMainPanel::InsideRoomPanel, "InsideRoomPanel"}})
            lobby->*slot = &root.CreateChild(name);
        lobby->PlayerNameInput = &root.CreateChild("Name").AddComponent<engine::InputField>();
        lobby->RoomNameInputField = &root.CreateChild("Room").AddComponent<engine::InputField>();
        lobby->MaxPlayersInput = &root.CreateChild("Max").AddComponent<engine::InputField>();
        auto& rooms = lobby->RoomListPanel->CreateChild("Rooms").AddComponent<game::PagedRoomList>();
        engine::SceneObject& pages = lobby->RoomListPanel->CreateChild("Pages");
        rooms.pageBar = &pages;
        rooms.pageText = &pages.CreateChild("Page").AddComponent<engine::TextLabel>();
        rooms.previousButton = &pages.CreateChild("Previous").AddComponent<engine::Button>();
        rooms.nextButton = &pages.CreateChild("Next").AddComponent<engine::Button>();
        lobby->RoomList = &rooms;
        lobby->StartGameButton = &root.CreateChild("Start").AddComponent<engine::Button>();
        // Makes one line of the room list. The entry's texts and button must be set before it is
        // returned, since the list fills in the room and the tests click the button through these
        // fields.
        rooms.lineTemplate = [](engine::SceneObject& parent, int) -> RoomListEntry& {
            engine::SceneObject& line = parent.CreateChild("Room line");
            auto& entry = line.AddComponent<RoomListEntry>();
            entry.RoomNameText = &line.CreateChild("Name").AddComponent<engine::TextLabel>();
            entry.RoomPlayersText = &line.CreateChild("Players").AddComponent<engine::TextLabel>();
            entry.JoinRoomButton = &line.CreateChild("Join").AddComponent<engine::Button>();
            return entry;
        };
        lobby->PlayerListEntryTemplate = [](engine::SceneObject& parent, int) -> PlayerListEntry& {
            engine::SceneObject& line = parent.CreateChild("Player line");
            auto& entry = line.AddComponent<PlayerListEntry>();
            entry.PlayerNameText = &line.CreateChild("Name").AddComponent<engine::TextLabel>();
            entry.PlayerColorImage = &line.CreateChild("Colour").AddComponent<engine::Image>();
            engine::SceneObject& ready = line.CreateChild("Ready");
            entry.PlayerReadyButton = &ready.AddComponent<engine::Button>();
            // The caption is a child of the ready button, so the button's text is reached by
            // searching its children.
            ready.CreateChild("Caption").AddComponent<engine::TextLabel>();
            entry.PlayerReadyImage = &line.CreateChild("Mark").AddComponent<engine::Image>();
            return entry;
        };
        // Comes after all the wiring, because the lobby already uses its fields when it starts: it
        // picks the first panel and puts suggested names into the name and room boxes.
        StepFrames(1);
        return *lobby;
    }
    // Joins the names of all active panels with "+", for example "LoginPanel+RoomListPanel", and
    // gives an empty string when none is active. Comparing the result with a single name therefore
    // also proves that the other six are hidden.
    std::string ShownPanel() const {
        std::string shown;
        for (auto* slot : {&lobby->ConnectingPanel, &lobby->LoginPanel, &lobby->SelectionPanel, &lobby->CreateRoomPanel,
                           &lobby->JoinRandomRoomPanel, &lobby->RoomListPanel, &lobby->InsideRoomPanel})
            if ((*slot)->ActiveSelf()) shown += (shown.empty() ? "" : "+") + (*slot)->Name();
        return shown;
    }
    const game::PagedRoomList& Rooms() const { return *lobby->RoomList; }
    bool StartShown() const { return lobby->StartGameButton->Object().ActiveSelf(); }
    // Gives null when the lobby has no player lines at all, when this actor has none, or when the
    // line's object is gone. That makes it fit to be polled while a join is still under way.
    PlayerListEntry* LineOf(std::int32_t actor) const {
        const auto& lines = lobby->PlayerLines();
        if (!lines || !lines->count(actor)) return nullptr;
        engine::SceneObject* line = lines->at(actor).Get();
        return line ? line->FindComponent<PlayerListEntry>() : nullptr;
    }

    LobbyMainPanel* lobby = nullptr;
};

// The text goes through an 8-bit number before the clamp. "20" reads as 20 and is cut to 8, but
// "300" does not fit, reads as 0 and so ends at the minimum of 2 instead of the maximum.
TEST(LobbyMaxPlayers, TheTypedMaximumIsReadAsASmallNumberAndClampedToTwoToEight) {
    const std::vector<std::pair<std::string, int>> cases{
        {"1", 2},    // below the smallest room
        {"4", 4},    // as typed
        {"20", 8},   // above the largest room
        {"abc", 2},  // no number reads as 0
        {"", 2},     // nothing typed
        {"300", 2},  // not an 8-bit number: 0
        {"-3", 2},   // no sign is read
    };
    for (const auto& [typed, expected] : cases) EXPECT_EQ(LobbyMainPanel::MaxPlayersFrom(typed), expected) << typed;
}

// Numbers 0 to 7 have colours, one for each player of the largest room. 8 and -1 lie just outside
// on either side.
TEST(LobbyPlayerColours, EachPlayerNumberHasItsColourAndAnyOtherIsBlack) {
    EXPECT_EQ(PlayerListEntry::ColorOfNumber(0), (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(PlayerListEntry::ColorOfNumber(3), (engine::Color{1, 0.921569f, 0.0156863f, 1}));
    EXPECT_EQ(PlayerListEntry::ColorOfNumber(7), (engine::Color{1, 1, 1, 1}));
    EXPECT_EQ(PlayerListEntry::ColorOfNumber(8), (engine::Color{0, 0, 0, 1}));
    EXPECT_EQ(PlayerListEntry::ColorOfNumber(-1), (engine::Color{0, 0, 0, 1}));
}

TEST_F(LobbyMainPanelTest, LoginNeedsANameAndConnectsUnderIt) {
    BuildLobby();
    EXPECT_EQ(ShownPanel(), "LoginPanel");
    // The lobby filled both boxes when it started, with a number from 1000 to 9999.
    EXPECT_TRUE(std::regex_match(lobby->PlayerNameInput->Text(), std::regex("Player [1-9][0-9]{3}")));
    EXPECT_TRUE(std::regex_match(lobby->RoomNameInputField->Text(), std::regex("Room [1-9][0-9]{3}")));

    lobby->PlayerNameInput->SetText("");
    lobby->OnLoginButtonClicked();
    EXPECT_EQ(LogLinesContaining("Player Name is invalid."), 1u);
    // The state is read straight after the click, with no frame in between: an empty name must be
    // refused before a connection is begun.
    EXPECT_EQ(Client().State(), multiplayer::ClientState::Disconnected);

    lobby->PlayerNameInput->SetText("Vel");
    lobby->OnLoginButtonClicked();
    ASSERT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady(); }));
    EXPECT_EQ(ShownPanel(), "SelectionPanel");
    EXPECT_EQ(Client().Nickname(), "Vel");
    lobby->OnLoginButtonClicked();  // already there: nothing
    EXPECT_TRUE(Client().IsConnectedAndReady());
}

TEST_F(LobbyMainPanelTest, CreatesTheTypedRoomWithTheClampedSizeOrANamedOneWhenNothingWasTyped) {
    ASSERT_TRUE(ConnectClient());
    BuildLobby();
    EXPECT_EQ(ShownPanel(), "SelectionPanel");
    lobby->RoomNameInputField->SetText("");
    // Above the largest room, so the room is expected with 8 places.
    lobby->MaxPlayersInput->SetText("20");
    lobby->OnCreateRoomButtonClicked();
    ASSERT_TRUE(RunUntil([&] { return Client().InRoom(); }));
    EXPECT_TRUE(std::regex_match(Client().CurrentRoom()->name, std::regex("Room [1-9][0-9]{3}")));
    EXPECT_EQ(Client().CurrentRoom()->maxPlayers, 8);
    EXPECT_EQ(ShownPanel(), "InsideRoomPanel");
    // The player's own properties arrive some frames after the room is entered, so the test waits
    // for the lives before it reads the others.
    ASSERT_TRUE(RunUntil([&] { return multiplayer::HasProperty(Client().LocalPlayer()->customProperties, "PlayerLives"); }));
    const multiplayer::PropertyTable& own = Client().LocalPlayer()->customProperties;
    // The fallback is true, so a property that was never set would fail this check instead of
    // passing as false.
    EXPECT_FALSE(multiplayer::PropertyBool(own, "PlayerLoadedLevel", true));
    EXPECT_FALSE(multiplayer::PropertyBool(own, "IsPlayerReady", true));
    EXPECT_EQ(multiplayer::PropertyInt(own, "PlayerLives"), 3);

    lobby->OnLeaveGameButtonClicked();
    ASSERT_TRUE(RunUntil([&] { return !Client().InRoom() && Client().IsConnectedAndReady(); }));
    EXPECT_EQ(ShownPanel(), "SelectionPanel");
    // Outside a room the lines are absent altogether, which is different from an empty set of
    // lines.
    EXPECT_FALSE(lobby->PlayerLines().has_value());
}

TEST_F(LobbyMainPanelTest, OnlyTheMasterSeesStartAndOnlyOnceEveryPlayerIsReady) {
    ASSERT_TRUE(ConnectClient());
    BuildLobby();
    lobby->RoomNameInputField->SetText("Quay");
    lobby->MaxPlayersInput->SetText("4");
    lobby->OnCreateRoomButtonClicked();
    ASSERT_TRUE(RunUntil([&] { return Client().InRoom(); }));
    multiplayer::RoomClient& guest = Other("Guest");
    guest.JoinRoom("Quay");
    // Both sides are awaited, because the guest's own view and the line in this lobby need not
    // change in the same frame. The actor number is asked for again on every try, since the guest
    // only gets its number in the room by joining.
    ASSERT_TRUE(RunUntil([&] { return LineOf(guest.LocalActorNumber()) != nullptr && guest.InRoom(); }));
    StepFrames(1);  // the lines start

    PlayerListEntry* own = LineOf(Client().LocalActorNumber());
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(LineOf(guest.LocalActorNumber())->PlayerReadyButton->Object().ActiveSelf());  // not ours to press
    own->PlayerReadyButton->PointerClick();
    // The caption changes at the click itself, while the property that other players see is
    // awaited on the next line.
    EXPECT_EQ(own->PlayerReadyButton->Object().FindComponentInChildren<engine::TextLabel>()->text, "Ready!");
    ASSERT_TRUE(RunUntil([&] { return multiplayer::PropertyBool(Client().LocalPlayer()->customProperties, "IsPlayerReady"); }));
    EXPECT_FALSE(StartShown());  // the guest is not ready

    // The guest has no lobby here, so its ready mark is set directly as the property that a ready
    // button would set.
    guest.SetLocalPlayerProperties({{"IsPlayerReady", true}});
    ASSERT_TRUE(RunUntil([&] { return StartShown(); }));
    EXPECT_TRUE(LineOf(guest.LocalActorNumber())->PlayerReadyImage->Enabled());

    // A third player who has not pressed ready must take the start button away again, although the
    // first two are still ready.
    multiplayer::RoomClient& late = Other("Late");
    late.JoinRoom("Quay");
    ASSERT_TRUE(RunUntil([&] { return !StartShown(); }));  // joins unready

    // The guest's lobby would never show it; pressing start there anyway takes nobody anywhere.
    EXPECT_TRUE(Client().IsMasterClient());
    EXPECT_EQ(lobby->PlayerLines()->size(), 3u);
    // The player number can arrive later than the line. Until it is 0 or more the colour would be
    // the black of an unknown number.
    ASSERT_TRUE(RunUntil([&] { return Client().PlayerNumber(late.LocalActorNumber()) >= 0; }));
    StepFrames(2);
    EXPECT_EQ(LineOf(late.LocalActorNumber())->PlayerColorImage->color,
              PlayerListEntry::ColorOfNumber(Client().PlayerNumber(late.LocalActorNumber())));
}

// The only player is the master but has not pressed ready. The press must be refused with one log
// line and leave the room open.
TEST_F(LobbyMainPanelTest, StartOffAMasterWhoseRoomIsNotReadyDoesNothing) {
    ASSERT_TRUE(ConnectClient());
    BuildLobby();
    lobby->OnCreateRoomButtonClicked();
    ASSERT_TRUE(RunUntil([&] { return Client().InRoom(); }));
    lobby->OnStartGameButtonClicked();
    EXPECT_EQ(LogLinesContaining("once every player is ready"), 1u);
    EXPECT_TRUE(Client().CurrentRoom()->isOpen);
}

TEST_F(LobbyMainPanelTest, TheRoomListShowsOpenVisibleRoomsAndDropsOnesThatClose) {
    // Both rooms exist before this client connects, so the lobby meets them when it first opens
    // its list.
    multiplayer::RoomClient& first = Other("First");
    multiplayer::RoomClient& second = Other("Second");
    first.CreateRoom("Alpha");
    second.CreateRoom("Beta");
    ASSERT_TRUE(RunUntil([&] { return first.InRoom() && second.InRoom(); }));
    ASSERT_TRUE(ConnectClient());
    BuildLobby();
    lobby->OnRoomListButtonClicked();
    EXPECT_EQ(ShownPanel(), "RoomListPanel");
    ASSERT_TRUE(RunUntil([&] { return Rooms().Lines().size() == 2; }));
    const engine::SceneObject* alpha = Rooms().Lines().at("Alpha").Get();
    ASSERT_NE(alpha, nullptr);
    // One player, the host, out of the 8 places a room gets when no size is passed.
    EXPECT_EQ(alpha->FindComponent<RoomListEntry>()->RoomPlayersText->text, "1 / 8");

    first.SetRoomOpen(false);
    ASSERT_TRUE(RunUntil([&] { return Rooms().Lines().size() == 1; }));
    // The count alone would not tell which line was dropped.
    EXPECT_EQ(Rooms().Lines().count("Beta"), 1u);

    // A line's button takes the player into its room.
    StepFrames(1);
    engine::SceneObject* beta = Rooms().Lines().at("Beta").Get();
    beta->FindComponent<RoomListEntry>()->JoinRoomButton->PointerClick();
    ASSERT_TRUE(RunUntil([&] { return Client().InRoom(); }));
    EXPECT_EQ(Client().CurrentRoom()->name, "Beta");
    EXPECT_EQ(ShownPanel(), "InsideRoomPanel");
}

// No other client has made a room, so the random join must fail. The lobby answers by making a
// room itself, with a generated name and all 8 places.
TEST_F(LobbyMainPanelTest, ARandomJoinWithNoRoomCreatesOne) {
    ASSERT_TRUE(ConnectClient());
    BuildLobby();
    lobby->OnJoinRandomRoomButtonClicked();
    EXPECT_EQ(ShownPanel(), "JoinRandomRoomPanel");
    ASSERT_TRUE(RunUntil([&] { return Client().InRoom(); }));
    EXPECT_TRUE(std::regex_match(Client().CurrentRoom()->name, std::regex("Room [1-9][0-9]{3}")));
    EXPECT_EQ(Client().CurrentRoom()->maxPlayers, 8);
}

TEST_F(LobbyMainPanelTest, BackInARoomLeavesItForWhereItWasJoinedFromAndLeavesTheLastStepToTheMenu) {
    multiplayer::RoomClient& host = Other("Host");
    host.CreateRoom("Harbour");
    ASSERT_TRUE(RunUntil([&] { return host.InRoom(); }));
    ASSERT_TRUE(ConnectClient());
    BuildLobby();
    // An ASSERT inside a lambda returns from the lambda only: after a failure in here the test
    // goes on with its next step. The presence of the line is awaited first because at() throws
    // for a missing room.
    const auto joinHarbour = [&] {
        ASSERT_TRUE(RunUntil([&] { return Rooms().Lines().count("Harbour") == 1; }));
        StepFrames(1);  // the line listens from its first frame
        Rooms().Lines().at("Harbour")->FindComponent<RoomListEntry>()->JoinRoomButton->PointerClick();
        ASSERT_TRUE(RunUntil([&] { return host.PlayerList().size() == 2 && ShownPanel() == "InsideRoomPanel"; }));
    };

    // Joined from the list: BACK shows the list at once, the server lets the host know, and the room can be
    // joined again from the list as it fills.
    lobby->OnRoomListButtonClicked();
    joinHarbour();
    // Back() returns true when the lobby took the step itself and false when it leaves it to the
    // menu. The panel changes at once, before the server has confirmed the leave.
    EXPECT_TRUE(lobby->Back());
    EXPECT_EQ(ShownPanel(), "RoomListPanel");
    EXPECT_FALSE(lobby->PlayerLines().has_value());
    // The second join has to wait for both: the host must have seen the player go, and the client
    // must be back in the server's lobby to receive the room list.
    ASSERT_TRUE(RunUntil([&] { return host.PlayerList().size() == 1 && Client().InLobby(); }));
    joinHarbour();
    lobby->OnLeaveGameButtonClicked();  // LEAVE is the same step
    EXPECT_EQ(ShownPanel(), "RoomListPanel");
    ASSERT_TRUE(RunUntil([&] { return Client().InLobby(); }));

    // Out of the list, then a room made here: BACK returns to the selection, where a room can be made again.
    EXPECT_TRUE(lobby->Back());
    EXPECT_EQ(ShownPanel(), "SelectionPanel");
    ASSERT_TRUE(RunUntil([&] { return !Client().InLobby() && Client().IsConnectedAndReady(); }));
    // Two rounds, so that anything the first leave left behind would spoil the second room.
    for (int round = 0; round < 2; ++round) {
        lobby->OnCreateRoomButtonClicked();
        ASSERT_TRUE(RunUntil([&] { return Client().InRoom() && ShownPanel() == "InsideRoomPanel"; })) << round;
        EXPECT_TRUE(lobby->Back());
        EXPECT_EQ(ShownPanel(), "SelectionPanel");
        ASSERT_TRUE(RunUntil([&] { return !Client().InRoom() && Client().IsConnectedAndReady(); })) << round;
        // Checked again once the leave is confirmed, as the late reply must not switch panels a
        // second time.
        EXPECT_EQ(ShownPanel(), "SelectionPanel");
    }
    EXPECT_FALSE(lobby->Back());  // the lobby's first panel: the menu goes back to its entrance
    EXPECT_EQ(ShownPanel(), "SelectionPanel");
}

TEST_F(LobbyMainPanelTest, ALostConnectionNeverHoldsThePlayerInTheRoom) {
    ASSERT_TRUE(ConnectClient());
    BuildLobby();
    lobby->OnCreateRoomButtonClicked();
    ASSERT_TRUE(RunUntil([&] { return Client().InRoom(); }));

    // The server stops answering: BACK does not wait for it, and nothing is asked of the client meanwhile that
    // would leave a panel waiting (a random join is refused while the leave is under way).
    auto silent = std::move(server);
    EXPECT_TRUE(lobby->Back());
    EXPECT_EQ(ShownPanel(), "SelectionPanel");
    EXPECT_FALSE(lobby->PlayerLines().has_value());
    // With the leave still unanswered, neither request may open its panel: no reply would ever
    // come to close it again.
    lobby->OnJoinRandomRoomButtonClicked();
    lobby->OnRoomListButtonClicked();
    EXPECT_EQ(ShownPanel(), "SelectionPanel");
    // Then the connection goes: the lobby asks for a login again, and BACK is the menu's.
    silent->server->Shutdown();
    ASSERT_TRUE(RunUntil([&] {
        // The fixture no longer holds this server, so the test has to pump it for the shutdown to
        // reach the client.
        silent->Pump();
        return !Client().IsConnected();
    }));
    EXPECT_EQ(ShownPanel(), "LoginPanel");
    EXPECT_FALSE(lobby->Back());

    // Logged in to another server, and in a room again when that one goes: the login again, no room left over.
    server = std::make_unique<multiplayer::testing::InProcessRoomServer>();
    // The new server has its own address, which must be in the settings before the login connects.
    game::RoomService::OverrideSettings(server->Address());
    lobby->OnLoginButtonClicked();
    EXPECT_EQ(ShownPanel(), "ConnectingPanel");
    ASSERT_TRUE(RunUntil([&] { return ShownPanel() == "SelectionPanel"; }));
    lobby->OnCreateRoomButtonClicked();
    ASSERT_TRUE(RunUntil([&] { return ShownPanel() == "InsideRoomPanel"; }));
    // This server is shut down while the player is in a room and no leave was asked for, so the
    // lobby must clear its lines from the lost connection alone.
    server->server->Shutdown();
    ASSERT_TRUE(RunUntil([&] { return !Client().IsConnected(); }));
    EXPECT_EQ(ShownPanel(), "LoginPanel");
    EXPECT_FALSE(lobby->PlayerLines().has_value());
}

TEST_F(LobbyMainPanelTest, ALobbyHiddenWhileTheConnectionChangedCatchesUpWhenShownAgain) {
    BuildLobby();
    lobby->OnLoginButtonClicked();
    EXPECT_EQ(ShownPanel(), "ConnectingPanel");
    // The connection completes while the lobby is inactive. No frame is stepped between showing it
    // and the check, so it must choose its panel from the client's state at the moment it is
    // enabled.
    lobby->Object().SetActive(false);  // the player went back to the entrance meanwhile
    ASSERT_TRUE(RunUntil([&] { return Client().IsConnectedAndReady(); }));
    lobby->Object().SetActive(true);
    EXPECT_EQ(ShownPanel(), "SelectionPanel");

    lobby->Object().SetActive(false);
    // The same in the other direction: the panel left from before must not survive a connection
    // lost while hidden.
    Client().Disconnect();
    ASSERT_TRUE(RunUntil([&] { return !Client().IsConnected(); }));
    lobby->Object().SetActive(true);
    EXPECT_EQ(ShownPanel(), "LoginPanel");
}

TEST_F(LobbyMainPanelTest, TwentyRoomsArePagedEightAtATimeAndEveryOneCanBeJoined) {
    constexpr int kRooms = 20;
    std::vector<multiplayer::RoomClient*> hosts;
    // Pads the number to two digits, so that the order of the names as text is also their order by
    // number: "Room 09" comes before "Room 10".
    const auto name = [](int i) { return std::string(i < 10 ? "Room 0" : "Room ") + std::to_string(i); };
    for (int i = 1; i <= kRooms; ++i) {
        // The addresses are kept while further clients are added, so Other() must return
        // references that stay valid.
        hosts.push_back(&Other("Host " + std::to_string(i)));
        hosts.back()->CreateRoom(name(i));
    }
    ASSERT_TRUE(RunUntil([&] { return std::all_of(hosts.begin(), hosts.end(), [](auto* host) { return host->InRoom(); }); }));
    ASSERT_TRUE(ConnectClient());
    BuildLobby();
    lobby->OnRoomListButtonClicked();
    ASSERT_TRUE(RunUntil([&] { return Rooms().RoomCount() == kRooms; }));
    EXPECT_TRUE(Rooms().pageBar->ActiveSelf());

    // The page buttons step through three pages (8, 8 and 4 rooms) and stop at either end.
    std::set<std::string> seen;
    // Pressed on the first page, where it must do nothing; the first pass of the loop confirms
    // that the page is still 0.
    Rooms().previousButton->PointerClick();
    const std::vector<std::size_t> linesPerPage{8, 8, 4};
    for (int page = 0; page < 3; ++page) {
        EXPECT_EQ(Rooms().Page(), page);
        EXPECT_EQ(Rooms().Lines().size(), linesPerPage[static_cast<std::size_t>(page)]);
        EXPECT_EQ(Rooms().pageText->text, "PAGE " + std::to_string(page + 1) + " / 3");
        EXPECT_EQ(Rooms().previousButton->interactable, page > 0);
        EXPECT_EQ(Rooms().nextButton->interactable, page < 2);
        for (const auto& [room, line] : Rooms().Lines()) seen.insert(room);
        // The third pass presses it on the last page, and the check after the loop confirms that
        // it stayed on page 2.
        Rooms().nextButton->PointerClick();
    }
    EXPECT_EQ(Rooms().Page(), 2);
    // The pages hold 8 + 8 + 4 = 20 lines, so 20 different names mean that no room is shown twice
    // and none is left out.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kRooms));

    // The last page's rooms close: the list falls back to the last page that still has rooms.
    for (int i = 17; i <= kRooms; ++i) hosts[static_cast<std::size_t>(i - 1)]->SetRoomOpen(false);
    ASSERT_TRUE(RunUntil([&] { return Rooms().RoomCount() == 16; }));
    EXPECT_EQ(Rooms().Page(), 1);
    EXPECT_EQ(Rooms().pageText->text, "PAGE 2 / 2");
    EXPECT_FALSE(Rooms().nextButton->interactable);

    // A room past the first page is joined from its line.
    StepFrames(1);
    // Room 12 belongs to the page now open, which holds rooms 9 to 16. at() would throw if its
    // line were not there.
    Rooms().Lines().at(name(12))->FindComponent<RoomListEntry>()->JoinRoomButton->PointerClick();
    ASSERT_TRUE(RunUntil([&] { return Client().InRoom(); }));
    EXPECT_EQ(Client().CurrentRoom()->name, name(12));
}

}  // namespace
