/*
 * Passes each pointer-down event on to OnPress, without its data.
 */
#include "game/hud/PressHandler.h"

namespace game {

void PressHandler::OnPointerDown(const engine::PointerEventData&) { OnPress.Raise(); }

}  // namespace game
