#pragma once
// The race screen's word on what became of a combo: "+1234" while the points it banked join the total, and
// "COMBO LOST  -1234" when a crash or a reset wiped it unbanked. Each shows for a moment of game time.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"

namespace engine {
class TextLabel;
}

namespace game {

class PlayerManager;

class ComboCallouts : public engine::Component {
public:
    engine::Handle<engine::TextLabel> banked;  ///< its object is shown while the callout is up
    engine::Handle<engine::TextLabel> lost;
    float showSeconds = 2.0f;  ///< (s) of game time

protected:
    void OnEnable() override;
    void OnFrame() override;
    void OnDisable() override;

private:
    void Show(const engine::Handle<engine::TextLabel>& label, std::string text, double& until);
    static bool IsTheRacer(const PlayerManager& player);

    engine::Connection scored, wiped;
    double bankedUntil = -1.0;
    double lostUntil = -1.0;
};

}  // namespace game
