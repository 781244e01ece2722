/*
 * Keeps one owned client slot per ad network for each runtime, which Install fills and Current
 * reads without giving up ownership.
 */
#include "kits/mobile/AdsClient.h"

#include <array>

#include "engine/core/RuntimeLocal.h"

namespace mobile {
namespace {

engine::RuntimeLocal<std::array<std::unique_ptr<AdsClient>, 2>> clients;

// The enum value is the array index, so a new network needs a larger array.
std::unique_ptr<AdsClient>& Slot(AdNetwork network) { return (*clients)[static_cast<std::size_t>(network)]; }

}  // namespace

const char* RewardedResultName(RewardedResult result) {
    switch (result) {
        case RewardedResult::Failed: return "Failed";
        case RewardedResult::Skipped: return "Skipped";
        case RewardedResult::Finished: return "Finished";
    }
    return "Failed";
}

AdsClient* AdsClient::Current(AdNetwork network) { return Slot(network).get(); }

// After the swap the parameter holds the old client, which is destroyed if the caller ignores it.
std::unique_ptr<AdsClient> AdsClient::Install(AdNetwork network, std::unique_ptr<AdsClient> client) {
    std::swap(Slot(network), client);
    return client;
}

}  // namespace mobile
