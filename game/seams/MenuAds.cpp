/*
 * Current hands out a reference, so hooks assigned through it stay connected.
 */
#include "game/seams/MenuAds.h"

#include "engine/core/RuntimeLocal.h"

namespace game {
namespace {
engine::RuntimeLocal<MenuAds> hooks;
}

MenuAds& MenuAds::Current() { return *hooks; }

}  // namespace game
