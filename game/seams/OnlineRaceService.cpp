/*
 * Keeps the installed service in an owning slot: Install destroys the previous one, so a pointer
 * from Current must not be held across it.
 */
#include "game/seams/OnlineRaceService.h"
#include "engine/core/RuntimeLocal.h"

namespace game {
namespace {

engine::RuntimeLocal<std::unique_ptr<OnlineRaceService>> installed;

std::unique_ptr<OnlineRaceService>& Slot() { return *installed; }

}  // namespace

OnlineRaceService* OnlineRaceService::Current() { return Slot().get(); }

void OnlineRaceService::Install(std::unique_ptr<OnlineRaceService> service) { Slot() = std::move(service); }

}  // namespace game
