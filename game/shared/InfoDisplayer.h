#pragma once
// The message pop-up of the menu and track scenes: one panel per kind of message, each closing itself
// three seconds (game time) after it was shown.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Instance.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"

namespace game {

enum class InfoType : std::int32_t { NotEnoughMoney = 0, Rewarded = 1, Info = 2 };

class InfoDisplayer : public engine::Component {
public:
    /// The pop-up of the loaded scene, found again after a scene change; nullptr in a scene without one.
    static InfoDisplayer* Instance() { return _instance.Get(); }

    InfoType infoType = InfoType::NotEnoughMoney;  ///< set in the scene; no rule reads it
    engine::Handle<engine::SceneObject> notEnoughMoney;
    engine::Handle<engine::SceneObject> reward;
    engine::Handle<engine::SceneObject> info;
    engine::Handle<engine::TextLabel> notEnoughMoneyDescText;
    engine::Handle<engine::TextLabel> rewardDescText;
    engine::Handle<engine::TextLabel> infoDescText;
    engine::Handle<engine::Button> close;

    /// Shows `description` on the panel of `type`; the title is accepted and never shown. Every call closes
    /// all panels three seconds later, so a message shown soon after another one goes with the first.
    void ShowInfo(const std::string& title, const std::string& description, InfoType type);
    /// Hides the not-enough-money panel at once.
    void CloseInfo();

private:
    engine::Routine CloseAfterDelay();

    static inline engine::InstanceCache<InfoDisplayer> _instance;
};

}  // namespace game
