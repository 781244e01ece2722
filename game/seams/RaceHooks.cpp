/*
 * Hooks assigned through Current's reference are what later callers in that runtime find.
 */
#include "game/seams/RaceHooks.h"

#include "engine/core/RuntimeLocal.h"

namespace game {
namespace {
engine::RuntimeLocal<RaceHooks> hooks;
}

RaceHooks& RaceHooks::Current() { return *hooks; }

}  // namespace game
