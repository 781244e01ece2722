#pragma once
// The house ads: the game's own cars, tracks and shop, written from the catalogues so a new car or track
// gets its ad without anyone writing one.

#include <vector>

#include "kits/mobile/HouseAdsClient.h"

namespace content {

/// One ad per catalogue car (its price, on offer while the player does not own it), one per registered track,
/// and one for the paint and wheel shop.
std::vector<mobile::HouseAd> HouseAdsFromCatalogues();

}  // namespace content
