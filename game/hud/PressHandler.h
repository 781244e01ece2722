#pragma once
// Raises OnPress the moment its element is pressed (pointer down), before the click that follows on release:
// for a sound or a reaction that should not wait for the finger to lift.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/PointerListener.h"

namespace game {

class PressHandler : public engine::Component, public engine::PointerListener {
public:
    engine::OwnedEvent<PressHandler> OnPress;

    void OnPointerDown(const engine::PointerEventData&) override;
};

}  // namespace game
