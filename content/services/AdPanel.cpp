/*
 * Redraws the banner and the full-screen ad from the client's state on each frame. The panel keeps
 * no ad state of its own: Close only tells the client, and the next OnFrame picks up whatever the
 * client then reports.
 */
#include "content/services/AdPanel.h"

#include <cmath>
#include <string>

#include "kits/mobile/HouseAdsClient.h"

namespace content {

// Null when the network has no client or one of another kind; the callers check for it, and
// OnFrame then hides both ads.
mobile::HouseAdsClient* AdPanel::Client() const {
    return dynamic_cast<mobile::HouseAdsClient*>(mobile::AdsClient::Current(network));
}

void AdPanel::Close() {
    if (mobile::HouseAdsClient* client = Client()) client->Close();
}

void AdPanel::OnFrame() {
    const mobile::HouseAdsClient* client = Client();
    const std::optional<mobile::HouseAd> shownBanner = client ? client->Banner() : std::nullopt;
    if (engine::SceneObject* strip = banner.Get()) strip->SetActive(shownBanner.has_value());
    if (shownBanner)
        if (engine::TextLabel* label = bannerText.Get()) label->text = shownBanner->headline + "  -  " + shownBanner->text;

    // A pointer to the client's optional, so there are two levels to test: no client, and a client
    // with no full-screen ad. The double dereference below relies on both tests.
    const std::optional<mobile::HouseAdsClient::Showing>* showing = client ? &client->FullScreen() : nullptr;
    const bool open = showing && showing->has_value();
    if (engine::SceneObject* panel = fullScreen.Get()) panel->SetActive(open);
    if (!open) return;
    const mobile::HouseAdsClient::Showing& ad = **showing;
    if (engine::TextLabel* label = headline.Get()) label->text = ad.ad.headline;
    if (engine::TextLabel* label = text.Get()) label->text = ad.ad.text;
    if (engine::TextLabel* label = countdown.Get()) {
        // Rounded up so that the count reaches 0 only when the time is really over: 4.2 s shows as
        // 5 and 0.3 s as 1.
        const int seconds = static_cast<int>(std::ceil(ad.secondsLeft));
        const bool rewarded = ad.format == mobile::HouseAdsClient::Format::Rewarded;
        label->text = seconds > 0 ? (rewarded ? "Reward in " : "Ad closes in ") + std::to_string(seconds) + " s"
                                  : (rewarded ? "Reward earned" : "");
    }
    if (engine::SceneObject* button = closeButton.Get()) button->SetActive(ad.closable);
}

}  // namespace content
