#pragma once
// A flare that shines with the flare of its nearest ancestor: a lamp's extra glints follow the lamp's own glare.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class LensFlare;
}

namespace game {

class ChildFlare : public engine::Component {
protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    engine::Handle<engine::LensFlare> flare;        // on this object, the one driven
    engine::Handle<engine::LensFlare> parentFlare;  // on the nearest ancestor that has one, the one followed
};

}  // namespace game
