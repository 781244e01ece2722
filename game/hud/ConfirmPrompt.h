#pragma once
// A yes-or-no question over the screen, asked before something the player cannot take back (quitting, spending
// coins). While it is open the keys and pads are its own: Enter, Y or the pad's A answer yes, Escape, N or B
// answer no, and nothing reaches the screen behind; its plate stops the pointer, its two buttons take clicks.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class SceneObject;
class TextLabel;
}  // namespace engine

namespace game {

class ConfirmPrompt : public engine::Component {
public:
    engine::Handle<engine::TextLabel> question;
    engine::Handle<engine::TextLabel> yesCaption;  ///< the yes button's caption, which names the action

    /// Opens with `text`; `onYes` runs once if the player answers yes. A question asked while one is open
    /// replaces it.
    void Ask(std::string text, std::string yes, std::function<void()> onYes);
    /// The buttons' presses; the prompt closes either way.
    void Answer(bool yes);
    bool IsOpen() const;

protected:
    void OnEnable() override;
    void OnFrame() override;
    void OnDisable() override;

private:
    std::function<void()> pending;
    std::int64_t askedOnFrame = -1;
};

}  // namespace game
