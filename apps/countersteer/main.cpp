// Countersteer: starts the runtime at the loading scene and runs the frame loop.

#include <cstdio>
#include <filesystem>

#include "apps/countersteer/CommandLine.h"
#include "content/SceneCatalog.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/prefs/PreferenceStore.h"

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

    if (!options.headless) engine::Log::Warning("app", "No renderer yet: running headless");

    content::RegisterScenes();
    engine::Runtime runtime(engine::RuntimeOptions{.headless = true, .deterministicLoads = true, .randomSeed = options.seed});
    runtime.LoadScene(0);
    for (int frame = 0; frame < options.frames; ++frame) runtime.Step(engine::Time::kFixedDelta);

    std::printf("Countersteer ran %lld frames (%.2f s of game time) in scene %d (%s); save file %s\n",
                static_cast<long long>(engine::Time::FrameCount()), engine::Time::Seconds(),
                runtime.ActiveScene().BuildIndex(), runtime.ActiveScene().Name().c_str(), prefsPath.c_str());
    engine::PreferenceStore::Close();
    return 0;
}
