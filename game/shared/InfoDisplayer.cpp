#include "game/shared/InfoDisplayer.h"

namespace game {
namespace {

constexpr double kShownSeconds = 3.0;

void Show(const engine::Handle<engine::SceneObject>& panel, const engine::Handle<engine::TextLabel>& label,
          const std::string& text) {
    if (engine::SceneObject* object = panel.Get()) object->SetActive(true);
    if (engine::TextLabel* textLabel = label.Get()) textLabel->text = text;
}

void Hide(const engine::Handle<engine::SceneObject>& panel) {
    if (engine::SceneObject* object = panel.Get()) object->SetActive(false);
}

}  // namespace

void InfoDisplayer::ShowInfo(const std::string& /*title*/, const std::string& description, InfoType type) {
    switch (type) {
        case InfoType::NotEnoughMoney: Show(notEnoughMoney, notEnoughMoneyDescText, description); break;
        case InfoType::Rewarded: Show(reward, rewardDescText, description); break;
        // Nothing in the game asks for the plain kind yet; it shows on its own panel like the others.
        case InfoType::Info: Show(info, infoDescText, description); break;
        default: return;  // not a kind of message: no panel and no timer
    }
    StartRoutine(CloseAfterDelay());
}

void InfoDisplayer::CloseInfo() { Hide(notEnoughMoney); }

engine::Routine InfoDisplayer::CloseAfterDelay() {
    co_await engine::WaitSeconds(kShownSeconds);
    Hide(notEnoughMoney);
    Hide(reward);
    Hide(info);
}

}  // namespace game
