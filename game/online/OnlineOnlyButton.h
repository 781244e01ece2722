#pragma once
// Makes the button on its object take input only while the room client is connected and ready, and shows
// a note (e.g. "NEEDS A ROOM SERVER") only while it does not.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class SceneObject;
}

namespace game {

class OnlineOnlyButton : public engine::Component {
public:
    engine::Handle<engine::SceneObject> offlineNote;  ///< shown while the button is locked; may be empty

protected:
    void OnFrame() override;
};

}  // namespace game
