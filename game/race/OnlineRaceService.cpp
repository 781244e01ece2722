/*
 * Keeps the process's one online race service in a function-local static: Install replaces and
 * destroys the previous one, Current lends a pointer.
 */
#include "game/race/OnlineRaceService.h"

namespace game {
namespace {

std::unique_ptr<OnlineRaceService>& Slot() {
    static std::unique_ptr<OnlineRaceService> service;
    return service;
}

}  // namespace

OnlineRaceService* OnlineRaceService::Current() { return Slot().get(); }

void OnlineRaceService::Install(std::unique_ptr<OnlineRaceService> service) { Slot() = std::move(service); }

}  // namespace game
