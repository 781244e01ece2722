#pragma once
// Makes the skip-intro toggle on its object show the stored choice ("SkipIntro") whenever it is shown.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Toggle;
}

namespace game {

class UISkipIntro : public engine::Component {
public:
    engine::Handle<engine::Toggle> toggle;

protected:
    void OnCreate() override;
    void OnEnable() override;
};

}  // namespace game
