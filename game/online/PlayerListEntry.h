#pragma once
// One line of the room's player list: the player's name, the colour of its number in the room, and the ready
// mark, which only the own line's button toggles (and shares with the room as multiplayer::kPlayerReadyKey).

#include <cstdint>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"

namespace engine {
class Button;
class Image;
class TextLabel;
}  // namespace engine

namespace game {

class PlayerListEntry : public engine::Component {
public:
    engine::Handle<engine::TextLabel> PlayerNameText;
    engine::Handle<engine::Image> PlayerColorImage;
    engine::Handle<engine::Button> PlayerReadyButton;
    engine::Handle<engine::Image> PlayerReadyImage;

    /// The colour of a player number in the room: 0 red .. 7 white, black for anything else.
    static engine::Color ColorOfNumber(int number);

    void Initialize(std::int32_t playerId, const std::string& playerName);
    void SetPlayerReady(bool ready);
    std::int32_t OwnerId() const { return ownerId; }
    bool IsPlayerReady() const { return isPlayerReady; }

protected:
    void OnEnable() override;
    void OnFirstFrame() override;
    void OnDisable() override;

private:
    void ShowPlayerNumber();

    std::int32_t ownerId = 0;
    bool isPlayerReady = false;
    engine::Connection numbersChanged;
    engine::Connection clicked;
};

}  // namespace game
