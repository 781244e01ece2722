// Countersteer: opens the save, sets up physics and sound, and runs the frame loop from the loading scene:
// a bot race, or a number of headless frames.

#include <cstdio>
#include <filesystem>

#include "apps/countersteer/CommandLine.h"
#include "content/SceneCatalog.h"
#include "content/bot/BotRace.h"
#include "content/sound/GameSounds.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneLoading.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PreferenceStore.h"
#include "kits/mobile/DesktopGamesServices.h"

namespace {

/// (s) of game time after which a bot race that has not finished is given up.
constexpr double kBotRaceLimit = 600.0;

int RunBotRace(engine::Runtime& runtime, const app::CommandLine& options) {
    if (!engine::SceneRegistry::Has(options.track)) {
        std::fprintf(stderr, "There is no track with build index %d\n", options.track);
        return 2;
    }
    content::BotRace bot(options.track);
    bot.Begin(runtime);
    while (!bot.Finished() && engine::Time::Seconds() < kBotRaceLimit) {
        runtime.Step(engine::Time::kFixedDelta);
        bot.AfterFrame(runtime);
    }
    if (!bot.Finished()) {
        std::fprintf(stderr, "The bot race did not finish within %.0f s of game time\n", kBotRaceLimit);
        return 1;
    }
    std::printf("%s\n", bot.Result()->ToJson().c_str());
    return 0;
}

int RunFrames(engine::Runtime& runtime, const app::CommandLine& options, const std::filesystem::path& prefsPath) {
    runtime.LoadScene(0);
    for (int frame = 0; frame < options.frames; ++frame) runtime.Step(engine::Time::kFixedDelta);
    std::printf("Countersteer ran %lld frames (%.2f s of game time) in scene %d (%s); save file %s\n",
                static_cast<long long>(engine::Time::FrameCount()), engine::Time::Seconds(),
                runtime.ActiveScene().BuildIndex(), runtime.ActiveScene().Name().c_str(), prefsPath.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    app::CommandLine options;
    if (auto exitCode = app::ParseCommandLine(argc, argv, options)) return *exitCode;

    const auto prefsPath = options.prefsPath.empty() ? engine::PreferenceStore::DefaultPath() : options.prefsPath;
    std::error_code ignored;  // Open reports a folder it cannot create
    std::filesystem::create_directories(prefsPath.parent_path(), ignored);
    engine::Log::OpenFile((prefsPath.parent_path() / "countersteer.log").string());
    if (!engine::PreferenceStore::Open(prefsPath)) {
        std::fprintf(stderr, "Cannot open the save file %s\n", prefsPath.c_str());
        return 1;
    }
    mobile::GamesServices::Install(std::make_unique<mobile::DesktopGamesServices>(prefsPath));

    if (!options.headless) engine::Log::Warning("app", "No renderer yet: running headless");
    const bool headless = true;

    content::RegisterGameSounds();
    content::RegisterScenes();
    int exitCode = 0;
    {
        engine::Runtime runtime(engine::RuntimeOptions{.headless = headless, .deterministicLoads = true, .randomSeed = options.seed});
        engine::PhysicsWorld physics(runtime);
        engine::AudioSystem audio({.output = headless ? engine::AudioOutput::None : engine::AudioOutput::Default});
        runtime.AddSystem(audio);
        exitCode = options.bot ? RunBotRace(runtime, options) : RunFrames(runtime, options, prefsPath);
    }
    mobile::GamesServices::Install(nullptr);
    engine::PreferenceStore::Close();
    return exitCode;
}
