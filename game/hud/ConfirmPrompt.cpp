#include "game/hud/ConfirmPrompt.h"

#include <utility>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/TextLabel.h"

namespace game {
namespace {

using engine::Input;
using engine::Key;
using engine::PadButton;

bool YesWent() {
    return Input::ClaimedKeyDown(Key::Return) || Input::ClaimedKeyDown(Key::KeypadEnter) ||
           Input::ClaimedKeyDown(Key::Y) || Input::ClaimedPadButtonDown(PadButton::A);
}

bool NoWent() {
    return Input::ClaimedKeyDown(Key::Escape) || Input::ClaimedKeyDown(Key::N) || Input::ClaimedKeyDown(Key::Backspace) ||
           Input::ClaimedPadButtonDown(PadButton::B);
}

}  // namespace

void ConfirmPrompt::Ask(std::string text, std::string yes, std::function<void()> onYes) {
    if (engine::TextLabel* label = question.Get()) label->text = std::move(text);
    if (engine::TextLabel* label = yesCaption.Get()) label->text = std::move(yes);
    pending = std::move(onYes);
    askedOnFrame = engine::Time::FrameCount();
    Object().SetActive(true);
}

void ConfirmPrompt::Answer(bool yes) {
    std::function<void()> action = std::exchange(pending, nullptr);
    Object().SetActive(false);
    if (yes && action) action();
}

bool ConfirmPrompt::IsOpen() const { return Object().ActiveInHierarchy(); }

// Claimed from the moment it shows, so the key that opened it or the next one cannot act behind it.
void ConfirmPrompt::OnEnable() { Input::Claim(this); }

void ConfirmPrompt::OnFrame() {
    // The Enter that pressed the button asking the question is no answer to it.
    if (engine::Time::FrameCount() == askedOnFrame) return;
    if (YesWent())
        Answer(true);
    else if (NoWent())
        Answer(false);
}

void ConfirmPrompt::OnDisable() { Input::Release(this); }

}  // namespace game
