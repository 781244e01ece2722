#pragma once
// Shows one network's house ads: the banner strip at the bottom of the screen and the full-screen ad with its
// countdown and the close button that appears once the ad may be closed. It only draws what the client
// reports and hands the close button's press to it.

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/TextLabel.h"
#include "kits/mobile/AdsClient.h"

namespace mobile {
class HouseAdsClient;
}

namespace content {

class AdPanel : public engine::Component {
public:
    mobile::AdNetwork network = mobile::AdNetwork::Primary;

    engine::Handle<engine::SceneObject> banner;
    engine::Handle<engine::TextLabel> bannerText;
    engine::Handle<engine::SceneObject> fullScreen;
    engine::Handle<engine::TextLabel> headline;
    engine::Handle<engine::TextLabel> text;
    engine::Handle<engine::TextLabel> countdown;
    engine::Handle<engine::SceneObject> closeButton;

    /// The close button's press.
    void Close();

protected:
    void OnFrame() override;

private:
    mobile::HouseAdsClient* Client() const;
};

}  // namespace content
