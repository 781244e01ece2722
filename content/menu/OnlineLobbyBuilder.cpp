/*
 * Lays out the online lobby as one card and hands the widgets it makes to the components that run
 * it: the lobby, the online canvas, the quick room form and the paged room list. The sub panels
 * lie stacked in one stretched holder and are built hidden, so what shows is decided while the
 * game runs. Clicks go through callbacks holding handles, which are looked up at the click. Room
 * and player lines are not built here but passed on as functions that make one line for a given
 * row number.
 */
#include "content/menu/OnlineLobbyBuilder.h"

#include <string>

#include "content/ui/WidgetBlocks.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/TextLabel.h"
#include "game/online/LobbyMainPanel.h"
#include "game/online/LobbyTopPanel.h"
#include "game/online/PlayerListEntry.h"
#include "game/online/RoomListEntry.h"
#include "game/online/UI_OnlineCanvas.h"
#include "game/online/UI_OnlineCreateRoom.h"
#include "game/online/UI_OnlineLobby.h"
#include "game/online/PagedRoomList.h"

namespace content {
namespace {

using engine::Handle;
using engine::SceneObject;
using engine::Vec2;
using game::LobbyMainPanel;
using namespace content::ui;

constexpr Vec2 kCardSize{1200.0f, 820.0f};
constexpr Vec2 kWide{460.0f, 96.0f};  // a lobby button
// (canvas units) the lists' lines, in two columns of four: eight players fit above the buttons, and every
// button stays 90 units tall for a finger. More rooms than that are paged.
constexpr float kRowHeight = 104.0f;
// Columns are centred 520 apart and a line is 500 wide, which leaves a gap of 20; the pair spans
// 1020 of the card's 1200.
constexpr float kColumnWidth = 520.0f;
constexpr int kRowsPerColumn = 4;
constexpr Vec2 kLineSize{500.0f, 96.0f};

/// Where line `row` of a list sits, from the list's top centre.
Vec2 LinePosition(int row, float top) {
    // Rows fill the left column first. Row 5 gives 5 / 4 = 1, the right column at x = 260, and 5 %
    // 4 = 1, one step down at top - 104. `row` has to stay within 0 to 7: row 8 would land on row
    // 4's place.
    const float column = row / kRowsPerColumn == 0 ? -0.5f : 0.5f;
    return {column * kColumnWidth, top - static_cast<float>(row % kRowsPerColumn) * kRowHeight};
}
// A light box: the field draws what was typed, and its caret, in dark ink.
constexpr engine::Color kField{0.86f, 0.88f, 0.92f, 1.0f};

/// A call on the lobby that does nothing once it is gone.
std::function<void()> OnLobby(LobbyMainPanel& lobby, void (LobbyMainPanel::*action)()) {
    // The callback keeps a handle because a button may still be clicked after the lobby is
    // destroyed, when a captured reference would dangle.
    Handle<LobbyMainPanel> handle(&lobby);
    return [handle, action] {
        if (LobbyMainPanel* live = handle.Get()) (live->*action)();
    };
}

/// A text box.
engine::InputField& Field(SceneObject& parent, const char* name, Vec2 position) {
    SceneObject& box = Centered(parent, name, kCenter, position, {620.0f, 84.0f});
    // The plate is made a raycast target explicitly, so that a press on the box can reach the
    // field.
    Fill(box, kField, engine::ImageShape::RoundedRectangle, 12.0f).raycastTarget = true;
    auto& field = box.AddComponent<engine::InputField>();
    field.characterLimit = 24;
    return field;
}

// A panel that covers the whole holder. Since these panels overlap, two active ones would draw
// over each other, so each starts inactive and whoever shows one has to hide the one before it.
SceneObject& SubPanel(SceneObject& card, const char* name) {
    SceneObject& panel = Stretched(card, name);
    panel.SetActive(false);
    return panel;
}

// Makes one line of the room list; PageBar's list calls it through `lineTemplate`, so the
// signature must keep matching that field. The texts stay empty and the join button gets no action
// here: the entry only receives pointers to them, to be filled for a particular room.
game::RoomListEntry& RoomLine(SceneObject& parent, int row) {
    SceneObject& line = Widget(parent, "Room " + std::to_string(row), kTop, LinePosition(row, 0.0f), kLineSize);
    Fill(line, kCard, engine::ImageShape::RoundedRectangle, 10.0f);
    auto& entry = line.AddComponent<game::RoomListEntry>();
    entry.RoomNameText = &Caption(line, "Name", kLeft, {130.0f, 16.0f}, {240.0f, 44.0f}, "", 30.0f, kText, engine::TextAlign::Left);
    entry.RoomPlayersText = &Caption(line, "Players", kLeft, {130.0f, -22.0f}, {240.0f, 36.0f}, "", 26.0f, kCaption,
                                     engine::TextAlign::Left);
    entry.JoinRoomButton = &MakeButton(line, "Join", kRight, {-95.0f, 0.0f}, {170.0f, 90.0f}, "JOIN", kAccent, {});
    return entry;
}

game::PlayerListEntry& PlayerLine(SceneObject& parent, int row) {
    // Starting at -190 keeps the first lines under the panel's title at -100; the fourth row of a
    // column sits at -190 - 3 * 104 = -502.
    SceneObject& line = Widget(parent, "Player " + std::to_string(row), kTop, LinePosition(row, -190.0f), kLineSize);
    Fill(line, kCard, engine::ImageShape::RoundedRectangle, 10.0f);
    auto& entry = line.AddComponent<game::PlayerListEntry>();
    SceneObject& swatch = Centered(line, "Colour", kLeft, {40.0f, 0.0f}, {40.0f, 40.0f});
    entry.PlayerColorImage = &Fill(swatch, {0.0f, 0.0f, 0.0f, 1.0f}, engine::ImageShape::Circle);
    // Between the colour and the ready mark.
    entry.PlayerNameText = &Caption(line, "Name", kLeft, {80.0f, 0.0f}, {200.0f, 50.0f}, "", 30.0f, kText, engine::TextAlign::Left);
    entry.PlayerReadyButton = &MakeButton(line, "Ready", kRight, {-85.0f, 0.0f}, {150.0f, 90.0f}, "Ready?", kSecondary, {});
    SceneObject& mark = Centered(line, "Ready Mark", kRight, {-190.0f, 0.0f}, {40.0f, 40.0f});
    entry.PlayerReadyImage = &Fill(mark, kAccent, engine::ImageShape::Star);
    // Only the image component is switched off, not its object, so enabling PlayerReadyImage is
    // enough to bring the star back.
    entry.PlayerReadyImage->SetEnabled(false);
    return entry;
}

/// The room list's pages: a caption between a previous and a next button, under the lines.
void PageBar(SceneObject& list, game::PagedRoomList& rooms) {
    SceneObject& bar = Centered(list, "Pages", kBottom, {0.0f, 210.0f}, {1040.0f, 96.0f});
    // The list listens to its own page buttons.
    rooms.previousButton = &MakeButton(bar, "Previous", kCenter, {-330.0f, 0.0f}, {170.0f, 90.0f}, "<", kSecondary, {});
    rooms.pageText = &Caption(bar, "Page", kCenter, {0.0f, 0.0f}, {400.0f, 60.0f}, "", 34.0f, kCaption);
    rooms.nextButton = &MakeButton(bar, "Next", kCenter, {330.0f, 0.0f}, {170.0f, 90.0f}, ">", kSecondary, {});
    rooms.pageBar = &bar;
    // Hidden once its children are in place; the list can show it again through `pageBar`.
    bar.SetActive(false);
}

}  // namespace

// Builds the widgets in dependency order: the lobby component comes before the panels, because
// their buttons take handles to it and their objects are stored in its fields. The returned
// reference is to the component on "Lobby Panels" and lives no longer than that object.
LobbyMainPanel& OnlineLobbyBuilder::Build(SceneObject& panel) {
    SceneObject& card = Centered(panel, "Lobby", kCenter, {0.0f, 20.0f}, kCardSize);
    Fill(card, kCard, engine::ImageShape::RoundedRectangle, 28.0f);
    // The status line hangs on the card, outside the holder, so it stays in view whichever sub
    // panel is showing.
    auto& top = card.AddComponent<game::LobbyTopPanel>();
    top.ConnectionStatusText = &Caption(card, "Status", kTop, {0.0f, -40.0f}, {1100.0f, 50.0f}, "", 30.0f, kCaption);

    card.AddComponent<game::UI_OnlineLobby>();

    SceneObject& holder = Stretched(card, "Lobby Panels");
    // The online menu's canvas shares the lobby's selection and room list, shown through the lobby's switcher;
    // added first, it hears the connection before the lobby does, so the lobby has the last word on a panel.
    auto& canvas = holder.AddComponent<game::UI_OnlineCanvas>();
    auto& lobby = holder.AddComponent<LobbyMainPanel>();
    // This `panel` is the lambda's own parameter, the panel to show, and not the one Build was
    // given.
    canvas.showPanel = [handle = Handle<LobbyMainPanel>(&lobby)](SceneObject& panel) {
        if (LobbyMainPanel* live = handle.Get()) live->ShowPanel(panel);
    };

    SceneObject& connecting = SubPanel(holder, "ConnectingPanel");
    Caption(connecting, "Text", kCenter, {0.0f, 0.0f}, {900.0f, 80.0f}, "CONNECTING...", 56.0f, kText);
    lobby.ConnectingPanel = &connecting;

    SceneObject& login = SubPanel(holder, "LoginPanel");
    Caption(login, "Title", kCenter, {0.0f, 180.0f}, {900.0f, 70.0f}, "YOUR NAME", 48.0f, kText);
    lobby.PlayerNameInput = &Field(login, "Player Name", {0.0f, 60.0f});
    MakeButton(login, "Login", kCenter, {0.0f, -100.0f}, kWide, "LOG IN", kAccent,
               OnLobby(lobby, &LobbyMainPanel::OnLoginButtonClicked));
    lobby.LoginPanel = &login;

    SceneObject& selection = SubPanel(holder, "SelectionPanel");
    Handle<LobbyMainPanel> handle(&lobby);
    // This button swaps two panels itself instead of calling a lobby method. The create panel is
    // looked up at the click because it does not exist yet at this point of Build; if it is gone,
    // the selection stays visible.
    MakeButton(selection, "Create Room", kCenter, {0.0f, 160.0f}, kWide, "CREATE ROOM", kAccent, [handle] {
        if (LobbyMainPanel* live = handle.Get())
            if (SceneObject* create = live->CreateRoomPanel.Get()) {
                // The selection comes first in the list, so it is hidden before the create panel
                // is shown and the two are not active together.
                for (SceneObject* each : {live->SelectionPanel.Get(), create})
                    if (each) each->SetActive(each == create);
            }
    });
    MakeButton(selection, "Join Random", kCenter, {0.0f, 40.0f}, kWide, "JOIN RANDOM", kSecondary,
               OnLobby(lobby, &LobbyMainPanel::OnJoinRandomRoomButtonClicked));
    MakeButton(selection, "Room List", kCenter, {0.0f, -80.0f}, kWide, "ROOM LIST", kSecondary,
               OnLobby(lobby, &LobbyMainPanel::OnRoomListButtonClicked));
    lobby.SelectionPanel = &selection;
    // Canvas and lobby must point at the same object here, as they do for the room list below;
    // otherwise each would switch a panel the other knows nothing of.
    canvas.entrancePanel = &selection;

    SceneObject& create = SubPanel(holder, "CreateRoomPanel");
    Caption(create, "Name Caption", kCenter, {0.0f, 240.0f}, {900.0f, 60.0f}, "ROOM NAME", 40.0f, kCaption);
    lobby.RoomNameInputField = &Field(create, "Room Name", {0.0f, 170.0f});
    Caption(create, "Size Caption", kCenter, {0.0f, 80.0f}, {900.0f, 60.0f}, "MOST PLAYERS (2 TO 8)", 40.0f, kCaption);
    engine::InputField& typedMax = Field(create, "Max Players", {0.0f, 10.0f});
    // Preset to the upper end of the caption's range, so a player who types only a room name still
    // has a size in the field.
    typedMax.SetText("8");
    lobby.MaxPlayersInput = &typedMax;
    // With centres at -250 and 250 and buttons 460 wide, 40 units stay free between this one and
    // the quick form's.
    MakeButton(create, "Create", kCenter, {-250.0f, -120.0f}, kWide, "CREATE", kAccent,
               OnLobby(lobby, &LobbyMainPanel::OnCreateRoomButtonClicked));
    // The quick form: a room for four under the typed name, as typed, whatever size is asked above. It reads
    // the name from a label that follows the field.
    auto& quick = create.AddComponent<game::UI_OnlineCreateRoom>();
    engine::TextLabel& typedName =
        Caption(create, "Typed Name", kCenter, {0.0f, 170.0f}, {10.0f, 10.0f}, "", 1.0f, kText);
    // The label only carries text to the quick form. Its object is inactive so that it is not
    // drawn over the name field, which sits at the same place.
    typedName.Object().SetActive(false);
    quick.roomName = &typedName;
    // The listener copies the whole text on each reported change and holds the label by handle, as
    // the field could outlive it.
    lobby.RoomNameInputField->onValueChanged.Add(
        [label = Handle<engine::TextLabel>(&typedName)](const std::string& text) {
            if (engine::TextLabel* live = label.Get()) live->text = text;
        });
    MakeButton(create, "Create For Four", kCenter, {250.0f, -120.0f}, kWide, "QUICK ROOM FOR 4", kSecondary,
               [handle = Handle<game::UI_OnlineCreateRoom>(&quick)] {
                   if (game::UI_OnlineCreateRoom* live = handle.Get()) live->CreateRoom();
               });
    MakeButton(create, "Back", kCenter, {0.0f, -240.0f}, kWide, "BACK", kSecondary,
               OnLobby(lobby, &LobbyMainPanel::OnBackButtonClicked));
    lobby.CreateRoomPanel = &create;

    // There is no button on this panel, so the player leaves it only when code switches to another
    // one.
    SceneObject& random = SubPanel(holder, "JoinRandomRoomPanel");
    Caption(random, "Text", kCenter, {0.0f, 0.0f}, {900.0f, 80.0f}, "JOINING A ROOM...", 56.0f, kText);
    lobby.JoinRandomRoomPanel = &random;

    SceneObject& list = SubPanel(holder, "RoomListPanel");
    // The size matches the line grid: two columns of 520 make 1040, and four rows of 104 make 416
    // of the 420.
    auto& rooms = Widget(list, "Rooms", kTop, {0.0f, -110.0f}, {1040.0f, 420.0f}).AddComponent<game::PagedRoomList>();
    rooms.lineTemplate = RoomLine;
    PageBar(list, rooms);
    lobby.RoomList = &rooms;
    MakeButton(list, "Back", kBottom, {0.0f, 80.0f}, kWide, "BACK", kSecondary,
               OnLobby(lobby, &LobbyMainPanel::OnBackButtonClicked));
    lobby.RoomListPanel = &list;
    canvas.roomListPanel = &list;

    SceneObject& inside = SubPanel(holder, "InsideRoomPanel");
    lobby.InsideRoomTitle = &Caption(inside, "Title", kTop, {0.0f, -100.0f}, {900.0f, 60.0f}, "IN THE ROOM", 44.0f, kText);
    lobby.PlayerListEntryTemplate = PlayerLine;
    engine::Button& start = MakeButton(inside, "Start", kBottomRight, {-300.0f, 80.0f}, kWide, "START RACE", kAccent,
                                       OnLobby(lobby, &LobbyMainPanel::OnStartGameButtonClicked));
    // The whole object is hidden, not just made unclickable; the lobby can bring it back through
    // StartGameButton.
    start.Object().SetActive(false);
    lobby.StartGameButton = &start;
    MakeButton(inside, "Leave", kBottomLeft, {300.0f, 80.0f}, kWide, "LEAVE", kSecondary,
               OnLobby(lobby, &LobbyMainPanel::OnLeaveGameButtonClicked));
    lobby.InsideRoomPanel = &inside;
    return lobby;
}

}  // namespace content
