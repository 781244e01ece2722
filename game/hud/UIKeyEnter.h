#pragma once
// Lets a named input button (a key or pad button of the input map, e.g. "Submit") click the button on the
// same object: its click listeners run as for a click, even while the button is not interactable.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Button;
}

namespace game {

class UIKeyEnter : public engine::Component {
public:
    std::string inputName;  ///< a named button of the input map

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    engine::Handle<engine::Button> buttonMe;
};

}  // namespace game
