#pragma once
// Marks the online menu's lobby part in the scene; it has no behaviour of its own.

#include "engine/core/Component.h"

namespace game {

class UI_OnlineLobby : public engine::Component {};

}  // namespace game
