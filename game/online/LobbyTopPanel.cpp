/*
 * Rewrites the label's text each frame from the prefix and the state's name; without a label it
 * does nothing.
 */
#include "game/online/LobbyTopPanel.h"

#include "engine/ui/TextLabel.h"
#include "game/online/RoomService.h"

namespace game {

void LobbyTopPanel::OnFrame() {
    if (engine::TextLabel* label = ConnectionStatusText.Get())
        label->text = connectionStatusMessage + multiplayer::ClientStateName(RoomService::Client().State());
}

}  // namespace game
