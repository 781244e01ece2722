#pragma once
// One entry of the simple room list: a button standing for a room by its name. The list adds the entry's click
// listener; the entry drops every listener of its button as it goes.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Button;
class TextLabel;
}  // namespace engine

namespace game {

class UI_OnlineRoom : public engine::Component {
public:
    std::string roomName;                          ///< the room this entry stands for
    engine::Handle<engine::TextLabel> roomNameText;  ///< shows roomName

    /// Stores the name and shows it.
    void SetRoomName(const std::string& name);
    /// The button on the entry's own object: taken when the entry starts, or now if asked before.
    engine::Button* Button();

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    engine::Handle<engine::Button> button;
};

}  // namespace game
