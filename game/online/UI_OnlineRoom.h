#pragma once
// One entry of the simple room list: shows a room's name; its button's listener is dropped with the entry.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"

namespace engine {
class Button;
class TextLabel;
}  // namespace engine

namespace game {

class UI_OnlineRoom : public engine::Component {
public:
    std::string roomName;
    engine::Handle<engine::TextLabel> roomNameText;

    void SetRoomName(const std::string& name);
    /// The button on the entry's own object; empty until the entry was created.
    engine::Button* GetButton() const { return button.Get(); }
    /// Listens to the entry's button until the entry goes.
    void OnClick(std::function<void()> listener);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    engine::Handle<engine::Button> button;
    engine::Connection clicked;
};

}  // namespace game
