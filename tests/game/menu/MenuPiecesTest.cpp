// The loading screen's bar, the skip-intro toggle and the portal links.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoading.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "game/menu/LoadingScene.h"
#include "game/menu/OpenURLOnClick.h"
#include "game/menu/UISkipIntro.h"
#include "game/profile/PreferenceStoreX.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPrefs.h"
#include "tests/support/RuntimeFixture.h"
#include "tests/support/TempDir.h"

namespace {

// A menu whose data takes as long as the test says: it reports half, then waits to be let go.
class SlowMenu : public engine::SceneRecipe {
public:
    static inline std::atomic<bool> release{false};
    void Prepare(engine::LoadProgress& progress) override {
        progress.Report(0.5f);
        while (!release.load()) std::this_thread::yield();
    }
    void Build(engine::Scene& scene) override { scene.CreateObject("Menu"); }
};

TEST(LoadingSceneTest, TheBarFollowsTheLoadAndKeepsItsLastValueWhenTheMenuArrives) {
    engine::SceneRegistry::Clear();
    SlowMenu::release = false;
    engine::SceneRegistry::Register(1, "Main Menu", [] { return std::make_unique<SlowMenu>(); });
    engine::Runtime runtime(engine::RuntimeOptions{.headless = true, .deterministicLoads = false});
    engine::SceneObject& screen = runtime.ActiveScene().CreateObject("Loading Screen");
    screen.KeepAcrossLoads();  // so the bar can still be read once the menu replaced the scene
    auto& bar = screen.CreateChild("Bar").AddComponent<engine::Slider>();
    screen.AddComponent<game::LoadingScene>().loadingBar = &bar;
    // The worker runs on its own time: up to two seconds of frames, a millisecond apart.
    for (int i = 0; i < 2000 && bar.Value() < 0.45f; ++i) {
        runtime.Step(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FLOAT_EQ(bar.Value(), 0.45f);  // 0.9 of the data's half; the last tenth is the build
    EXPECT_NE(runtime.ActiveScene().BuildIndex(), 1);
    SlowMenu::release = true;
    for (int i = 0; i < 2000 && runtime.ActiveScene().BuildIndex() != 1; ++i) {
        runtime.Step(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(runtime.ActiveScene().BuildIndex(), 1);
    runtime.Step(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(bar.Value(), 0.45f) << "not forced to full";
    engine::SceneRegistry::Clear();
}

class MenuPiecesTest : public testing_support::RuntimeFixture {
protected:
    testing_support::MemoryPrefs prefs;
    testing_support::LogCapture log;
};

TEST_F(MenuPiecesTest, TheSkipIntroToggleIsOffOnAFreshSaveAndShowsTheStoredChoiceAfterwards) {
    auto& object = Create("Skip Intro");
    auto& toggle = object.AddComponent<engine::Toggle>();
    object.AddComponent<game::UISkipIntro>();
    int changes = 0;
    toggle.onValueChanged.Add([&](bool) { ++changes; });
    toggle.SetIsOnWithoutNotify(true);
    StepFrames(1);
    EXPECT_FALSE(toggle.IsOn());
    game::PreferenceStoreX::SetBool("SkipIntro", true);
    object.SetActive(false);
    object.SetActive(true);
    EXPECT_TRUE(toggle.IsOn());
    EXPECT_EQ(changes, 0) << "showing the stored choice is no change of it";
}

TEST_F(MenuPiecesTest, LinksOpenOnPressOnlyAndOnlyWebAddresses) {
    std::vector<std::string> opened;
    game::UrlOpener::Current().open = [&](const std::string& address) {
        opened.push_back(address);
        return true;
    };
    auto& link = Create("Logo").AddComponent<game::OpenURLOnClick>();
    EXPECT_EQ(link.URL, "URL");
    link.URL = "https://example.org/games?id=7";
    link.OnPointerDown({});
    link.OnPointerUp({});
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/games?id=7"});

    // Anything but an http or https address, or one that could be taken for more than one, is refused.
    for (const char* refused : {"URL", "file:///etc/passwd", "javascript:alert(1)", "https://", "https:///x",
                                "http://a.org/\"); evil(\"", "https://a.org/ b", "https://a.org/\nrm -rf"}) {
        engine::Log::ClearMemory();
        link.URL = refused;
        link.OnPointerDown({});
        EXPECT_TRUE(engine::Log::Contains(std::string("Refused to open \"") + refused +
                                          "\": only http and https addresses are opened"))
            << refused;
    }
    EXPECT_EQ(opened.size(), 1u);

    link.OpenURL1();
    link.OpenURL2();
    link.OpenURL3();
    link.OpenURL4();
    ASSERT_EQ(opened.size(), 5u);
    EXPECT_EQ(opened[1], game::PortalAddresses::Home());
    EXPECT_EQ(opened[2], game::PortalAddresses::AppStore());
    EXPECT_EQ(opened[3], game::PortalAddresses::ForSites());
    EXPECT_EQ(opened[4], opened[3]);
    EXPECT_TRUE(game::OpenURLOnClick::IsWebAddress("HTTP://Example.org"));
}

// A stand-in opener that behaves as xdg-open does without a desktop: it stays until "its browser" is closed.
TEST(SystemUrlOpenerTest, StartsTheOpenerDetachedAndNeverWaitsForIt) {
    testing_support::TempDir dir;
    const std::filesystem::path script = dir / "xdg-open";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\n"
               "cut -d' ' -f6 /proc/$$/stat > \"" << (dir / "session").string() << ".part\"\n"
               "echo $$ >> \"" << (dir / "session").string() << ".part\"\n"
               "read line || echo eof >> \"" << (dir / "session").string() << ".part\"\n"
               "mv \"" << (dir / "session").string() << ".part\" \"" << (dir / "session").string() << "\"\n"
               "while [ ! -e \"" << (dir / "close").string() << "\" ]; do sleep 0.02; done\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.Path().string() + ":" + path).c_str(), 1);
    const bool started = game::UrlOpener::System("https://example.org/");
    setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(started);

    // The opener runs on while the call has long returned: nothing waited for it.
    std::ifstream report;
    for (int i = 0; i < 500 && !std::filesystem::exists(dir / "session"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    report.open(dir / "session");
    long session = 0, pid = 0;
    std::string input;
    report >> session >> pid >> input;
    ASSERT_GT(pid, 0) << "the opener never ran";
    EXPECT_NE(session, static_cast<long>(getsid(0))) << "the opener shares the game's session";
    EXPECT_EQ(input, "eof") << "the opener reads the game's input";
    EXPECT_TRUE(std::filesystem::exists("/proc/" + std::to_string(pid))) << "the opener ended too early to tell";

    // Once the browser is closed the opener is reaped: no zombie is left behind.
    std::ofstream(dir / "close") << "";
    const std::filesystem::path entry = "/proc/" + std::to_string(pid);
    for (int i = 0; i < 500 && std::filesystem::exists(entry); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(std::filesystem::exists(entry)) << "the opener was left a zombie";
}

}  // namespace
