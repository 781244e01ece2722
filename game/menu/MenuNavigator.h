#pragma once
// Keyboard and game-controller control of a screen's buttons: the arrows or the D-pad move the focus through
// the controls that can be pressed now (active and interactable, in the order they are laid out), Enter or A
// presses the focused one, Escape or B raises onBack. A bar under the focused control shows where it is.
//
// Those keys and pad buttons also drive a car, so the navigator takes no input while the player vehicle is
// controllable and the clock runs: a race screen's buttons then answer only to the pointer and their own keys.
// Nor while a text box of the screen has the typing focus: Backspace then deletes, Enter and Escape end typing.
// Nor while a screen drawn above this one (a canvas of higher sort order, with a navigator of its own: the games
// services' leaderboard over the garage) has controls to press: the keys work the screen the player looks at.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"

namespace engine {
class SceneObject;
class Selectable;
}  // namespace engine

namespace game {

class MenuNavigator : public engine::Component {
public:
    /// Escape or B; the menu goes back a panel.
    engine::OwnedEvent<MenuNavigator> onBack;

    /// The controls it moves through now, in layout order.
    std::vector<engine::Selectable*> Controls() const;
    /// The control with the focus, or nullptr.
    engine::Selectable* Focused() const { return focused.Get(); }
    /// Moves the focus to a control (a panel opening gives its first control the focus this way).
    void Focus(engine::Selectable* control);
    /// Some car could be driven with these keys right now.
    static bool DrivingNow();
    /// A text box of this screen takes the keys now.
    bool TypingNow() const;
    /// A navigated screen drawn above this one has controls that can be pressed now.
    bool CoveredNow() const;

protected:
    void OnFrame() override;
    void OnDisable() override;

private:
    void Move(int step);
    void Press();
    void PlaceMarker();

    engine::Handle<engine::Selectable> focused;
    engine::Handle<engine::SceneObject> marker;
};

}  // namespace game
