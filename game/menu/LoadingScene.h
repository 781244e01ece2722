#pragma once
// The loading screen's controller: before its first frame it starts loading the main menu (build index 1) in
// the background, and until that load is done the progress bar follows it. The engine switches scenes itself.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneLoading.h"
#include "engine/ui/Slider.h"

namespace game {

class LoadingScene : public engine::Component {
public:
    std::shared_ptr<const engine::SceneLoad> async;  ///< the running load of the main menu
    engine::Handle<engine::Slider> loadingBar;

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
};

}  // namespace game
