/*
 * Drives one player's row in the room: name, colour, and a ready button that works only in the
 * local player's own row. Initialize has to run before the first frame, because OnFirstFrame
 * compares ownerId with the local actor number to decide whether this row may publish properties.
 * The colour follows the player number, which can change while the row exists, so it is looked up
 * again on each change.
 */
#include "game/online/PlayerListEntry.h"

#include <array>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "game/online/LobbyMainPanel.h"
#include "game/online/RoomService.h"
#include "kits/multiplayer/ProtocolNames.h"

namespace game {
namespace {

// Indexed by player number, so the order decides who gets which colour.
constexpr std::array<engine::Color, 8> kNumberColors{{
    {1.0f, 0.0f, 0.0f, 1.0f},              // red
    {0.0f, 1.0f, 0.0f, 1.0f},              // green
    {0.0f, 0.0f, 1.0f, 1.0f},              // blue
    {1.0f, 0.921569f, 0.0156863f, 1.0f},   // yellow
    {0.0f, 1.0f, 1.0f, 1.0f},              // cyan
    {0.5f, 0.5f, 0.5f, 1.0f},              // grey
    {1.0f, 0.0f, 1.0f, 1.0f},              // magenta
    {1.0f, 1.0f, 1.0f, 1.0f},              // white
}};

}  // namespace

engine::Color PlayerListEntry::ColorOfNumber(int number) {
    // Numbers outside 0 to 7, such as -1 or 8, give opaque black instead of reading past the
    // table.
    if (number < 0 || number >= static_cast<int>(kNumberColors.size())) return {0.0f, 0.0f, 0.0f, 1.0f};
    return kNumberColors[static_cast<std::size_t>(number)];
}

void PlayerListEntry::Initialize(std::int32_t playerId, const std::string& playerName) {
    ownerId = playerId;
    if (engine::TextLabel* label = PlayerNameText.Get()) label->text = playerName;
    ShowPlayerNumber();
}

void PlayerListEntry::OnEnable() {
    numbersChanged = RoomService::Client().OnPlayerNumbersChanged([this] { ShowPlayerNumber(); });
}

void PlayerListEntry::OnDisable() { numbersChanged.Disconnect(); }

void PlayerListEntry::OnFirstFrame() {
    multiplayer::RoomClient& client = RoomService::Client();
    engine::Button* button = PlayerReadyButton.Get();
    // Another player's row hides its button and stops here; going on would overwrite the local
    // player's properties from the wrong row.
    if (ownerId != client.LocalActorNumber()) {
        if (button) button->Object().SetActive(false);
        return;
    }
    // Gives the local player a starting state in the room: the current ready flag, three lives and
    // a score of 0. This happens even when the row has no button.
    client.SetLocalPlayerProperties({{std::string(multiplayer::kPlayerReadyKey), isPlayerReady},
                                     {std::string(multiplayer::kPlayerLivesKey), std::int32_t{3}}});
    client.SetScore(0);
    if (!button) return;
    // The flag is flipped first, so the label, the image and the published property all take the
    // same new value.
    clicked = button->onClick.Connect([this] {
        isPlayerReady = !isPlayerReady;
        SetPlayerReady(isPlayerReady);
        multiplayer::RoomClient& own = RoomService::Client();
        own.SetLocalPlayerProperties({{std::string(multiplayer::kPlayerReadyKey), isPlayerReady}});
        // Only the master client's lobby panel is told directly of the change.
        if (own.IsMasterClient())
            if (LobbyMainPanel* lobby = LobbyMainPanel::Instance()) lobby->LocalPlayerPropertiesUpdated();
    });
}

// Changes only what the row shows; isPlayerReady and the room property are left to the caller.
// Inactive children are searched too, since the button is switched off in other players' rows.
void PlayerListEntry::SetPlayerReady(bool ready) {
    if (engine::Button* button = PlayerReadyButton.Get())
        if (auto* label = button->Object().FindComponentInChildren<engine::TextLabel>(engine::Inactive::Include))
            label->text = ready ? "Ready!" : "Ready?";
    if (engine::Image* image = PlayerReadyImage.Get()) image->SetEnabled(ready);
}

void PlayerListEntry::ShowPlayerNumber() {
    engine::Image* image = PlayerColorImage.Get();
    if (!image) return;
    // ownerId is an actor number, not a colour index, so the client translates it to the player
    // number first.
    image->color = ColorOfNumber(RoomService::Client().PlayerNumber(ownerId));
}

}  // namespace game
