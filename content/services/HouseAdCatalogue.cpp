#include "content/services/HouseAdCatalogue.h"

#include <string>

#include "engine/core/SceneLoading.h"
#include "game/catalog/PlayerCars.h"
#include "game/profile/CarOwnership.h"

namespace content {
namespace {
/// Build indices of the tracks: 0 is the loading scene, 1 the main menu.
constexpr int kFirstTrack = 2;
// Inclusive: the loop tries 30 indices and skips those that are not registered, so a track beyond
// this index gets no ad until the bound is raised.
constexpr int kLastTrack = 31;
}  // namespace

std::vector<mobile::HouseAd> HouseAdsFromCatalogues() {
    std::vector<mobile::HouseAd> ads;
    if (const auto cars = game::PlayerCars::Instance())
        for (std::size_t i = 0; i < cars->playerCars.size(); ++i) {
            const game::SelectablePlayerCars& car = cars->playerCars[i];
            // Asked each time, so a car stops being sold the moment the player has it.
            auto forSale = [i] {
                const auto catalogue = game::PlayerCars::Instance();
                return catalogue && i < catalogue->playerCars.size() && !game::CarOwnership::IsOwned(catalogue->playerCars[i]);
            };
            ads.push_back({"The " + car.CarName() + " is in the garage", "Yours for " + std::to_string(car.price) + " coins",
                           forSale});
        }
    for (int track = kFirstTrack; track <= kLastTrack; ++track)
        if (engine::SceneRegistry::Has(track))
            ads.push_back({"Drift " + engine::SceneRegistry::Name(track), "Beat the three target scores for all the stars", {}});
    ads.push_back({"New paint, new wheels", "Ten paints and fifty wheel sets in the garage shop", {}});
    return ads;
}

}  // namespace content
