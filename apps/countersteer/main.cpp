// Countersteer: opens the save, sets up physics, sound, input and (unless headless) the window, the renderer and
// the UI, then runs the frame loop from the loading scene through the menu into races.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/countersteer/CommandLine.h"
#include "apps/countersteer/RequiredResources.h"
#include "apps/countersteer/StopSignals.h"
#include "content/SceneCatalog.h"
#include "content/bot/QuickRace.h"
#include "content/services/LeaderboardListing.h"
#include "content/services/PlatformServices.h"
#include "content/services/SharedLeaderboard.h"
#include "content/sound/GameSounds.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneLoading.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/QualityGovernor.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "game/profile/StoredKeys.h"
#include "engine/ui/UiSystem.h"
#include "game/menu/MainMenuManager.h"
#include "game/online/RoomService.h"
#include "game/race/GameplayManager.h"

namespace {

/// (s) of game time after which a headless bot race that has not finished is given up.
constexpr double kBotRaceLimit = 600.0;
/// (s) a slow frame counts for at most this much, so a stall does not fling the cars.
constexpr float kLongestFrame = 0.1f;

/// Exit code of a start that stopped because the game lacks something it cannot race without.
constexpr int kCannotStart = 1;
/// Exit code of a headless race whose finish the save refused.
constexpr int kNotSaved = 3;
/// Exit code of an online bot that could not reach the room server within --connect-wait.
constexpr int kServerUnreachable = 4;

/// What stops a running game from racing: a track scene that could not be built, or a bot stuck in the menu.
std::string MissingNow(engine::Runtime& runtime, const content::QuickRace& race) {
    if (!race.Stuck().empty()) return race.Stuck();
    const int active = runtime.ActiveScene().BuildIndex();
    return active >= 2 ? app::MissingInTheTrack(runtime, active) : std::string();
}

// Set when the menu's QUIT was pressed.
struct QuitRequest {
    bool requested = false;
    engine::Connection connection = game::MainMenuManager::OnQuitRequested.Connect([this] { requested = true; });
};

// The online bot gives up when the room server has not welcomed it within the wait: otherwise a game started
// against a server that is not there would try again for ever.
struct ServerPatience {
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool reached = false;
    /// True once the wait ran out without the server's welcome.
    bool RanOut(int waitSeconds) {
        reached = reached || (game::RoomService::HasClient() && game::RoomService::Client().IsWelcomed());
        return !reached && std::chrono::steady_clock::now() - started >= std::chrono::seconds(waitSeconds);
    }
    static int GiveUp(int waitSeconds) {
        const multiplayer::ConnectionSettings server = game::RoomService::Settings();
        std::fprintf(stderr, "The online bot could not reach the room server at %s:%u within %d s\n",
                     server.host.c_str(), static_cast<unsigned>(server.port), waitSeconds);
        return kServerUnreachable;
    }
};

// A game stopped by a signal leaves the race unscored, as a quit does, and says so.
int Stopped(int signal) {
    std::fprintf(stderr, "Stopped by %s; a race in progress was not scored\n", app::StopSignals::Name(signal));
    return app::StopSignals::ExitCodeFor(signal);
}

int CannotStart(const std::vector<std::string>& missing) {
    for (const std::string& sentence : missing) std::fprintf(stderr, "Cannot start the race: %s\n", sentence.c_str());
    return kCannotStart;
}

// Set when a finish could not be stored; the headless game must not exit as if it had been.
struct FinishSaving {
    std::optional<std::string> refusal;
    engine::Connection connection = game::GameplayManager::OnResultsNotSaved.Connect(
        [this](const std::string& reason) { refusal = reason; });
    void Report(const std::filesystem::path& save) const {
        if (refusal)
            std::fprintf(stderr, "The race's results were not saved to %s: %s\n", save.c_str(), refusal->c_str());
    }
};

int RunHeadless(engine::Runtime& runtime, const app::CommandLine& options, content::QuickRace& race,
                const std::filesystem::path& save, const app::StopSignals& stop) {
    const FinishSaving saving;
    const QuitRequest quit;
    ServerPatience patience;
    race.Begin(runtime);
    // Online the other players race in real time: the frames are paced to the clock instead of run flat out.
    const auto started = std::chrono::steady_clock::now();
    const auto done = [&] {
        if (quit.requested || stop.Received()) return true;
        return options.bot ? race.Finished() || engine::Time::Seconds() >= kBotRaceLimit
                           : engine::Time::FrameCount() >= options.frames;
    };
    while (!done()) {
        runtime.Step(engine::Time::kFixedDelta);
        race.AfterFrame(runtime);
        if (const std::string missing = MissingNow(runtime, race); !missing.empty()) return CannotStart({missing});
        if (options.online && patience.RanOut(options.connectWait)) return ServerPatience::GiveUp(options.connectWait);
        if (options.online)
            std::this_thread::sleep_until(started + std::chrono::duration<double>(engine::Time::UnscaledSeconds()));
    }
    if (const int signal = stop.Received()) return Stopped(signal);
    if (!options.bot || quit.requested) {
        std::printf("Countersteer ran %lld frames (%.2f s of game time) in scene %d (%s)\n",
                    static_cast<long long>(engine::Time::FrameCount()), engine::Time::Seconds(),
                    runtime.ActiveScene().BuildIndex(), runtime.ActiveScene().Name().c_str());
        return 0;
    }
    if (!race.Finished()) {
        std::fprintf(stderr, "The bot race did not finish within %.0f s of game time\n", kBotRaceLimit);
        return 1;
    }
    std::printf("%s\n", race.Result()->ToJson().c_str());
    std::fflush(stdout);
    saving.Report(save);
    return saving.refusal ? kNotSaved : 0;
}

int RunWindowed(engine::Runtime& runtime, const app::CommandLine& options, content::QuickRace& race, engine::Window& window,
                engine::RenderSystem& renderer, const std::filesystem::path& save, const app::StopSignals& stop) {
    // The race screen tells the player; the line on stderr is for whoever started the game.
    const FinishSaving saving;
    std::optional<bool> screenshotWritten;
    engine::Connection screenshotDone = renderer.OnScreenshotWritten.Connect(
        [&](const std::string&, bool written) { screenshotWritten = written; });
    if (!options.screenshot.empty()) renderer.RequestScreenshot(options.screenshot.string(), options.frames);

    const QuitRequest quit;
    race.Begin(runtime);
    // A screenshot is drawn at the fixed "Medium" level, so the same command gives the same picture on any machine.
    std::optional<engine::QualityGovernor> governor;
    if (options.screenshot.empty()) governor.emplace(renderer.RendererName(), window.RefreshRate());
    bool printed = false;
    auto last = std::chrono::steady_clock::now();
    while (!window.QuitRequested() && !quit.requested && !screenshotWritten && !stop.Received()) {
        window.PumpEvents();
        const auto now = std::chrono::steady_clock::now();
        if (governor) governor->FrameTook(std::chrono::duration<float>(now - last).count());
        // A screenshot steps fixed frames, so the same command gives the same picture.
        const float dt = options.screenshot.empty()
                             ? std::min(std::chrono::duration<float>(now - last).count(), kLongestFrame)
                             : engine::Time::kFixedDelta;
        last = now;
        runtime.Step(dt);
        race.AfterFrame(runtime);
        if (const std::string missing = MissingNow(runtime, race); !missing.empty()) return CannotStart({missing});
        if (options.bot && race.Finished() && !printed) {
            std::printf("%s\n", race.Result()->ToJson().c_str());
            std::fflush(stdout);
            printed = true;
        }
    }
    saving.Report(save);
    if (const int signal = stop.Received()) return Stopped(signal);
    if (screenshotWritten && !*screenshotWritten) {
        std::fprintf(stderr, "Could not write the screenshot %s\n", options.screenshot.c_str());
        return 1;
    }
    return 0;
}

/// (s, real time) at most that an exiting game waits for the room server to confirm scores it was sent.
constexpr double kSharedScoresGrace = 1.0;

/// Scores sent over a live connection get a moment to be confirmed; what is not stays in the save for next time.
void SettleSharedScores() {
    if (content::SharedLeaderboard* shared = content::SharedLeaderboard::Current()) shared->Settle(kSharedScoresGrace);
}

std::optional<engine::WindowRect> SavedWindowPlace() {
    const std::vector<std::int32_t> place = game::keys::Get(game::keys::WindowPlace);
    if (place.size() != 4) return std::nullopt;
    return engine::WindowRect{place[0], place[1], place[2], place[3]};
}

void KeepWindowPlace(const engine::Window& window) {
    if (const std::optional<engine::WindowRect> place = window.Placement()) {
        const std::int32_t values[] = {place->x, place->y, place->width, place->height};
        game::keys::Set(game::keys::WindowPlace, values);
    }
}

}  // namespace

int main(int argc, char** argv) {
    app::CommandLine options;
    if (auto exitCode = app::ParseCommandLine(argc, argv, options)) return *exitCode;

    const auto prefsPath = options.prefsPath.empty() ? engine::PreferenceStore::DefaultPath() : options.prefsPath;
    if (options.leaderboard)
        return options.connect ? content::PrintSharedLeaderboard(*options.connect, std::cout, std::cerr)
                               : content::PrintLeaderboard(prefsPath, std::cout, std::cerr);
    // From here on the frame loop ends the run; a printout above ends by itself, or at the signal's default action.
    const app::StopSignals stop;
    std::error_code ignored;  // Open reports a folder it cannot create
    std::filesystem::create_directories(prefsPath.parent_path(), ignored);
    engine::Log::OpenFile((prefsPath.parent_path() / "countersteer.log").string());

    engine::Window window;  // outlives the runtime, so the scenes go while the GL context still exists
    bool headless = options.headless;
    // Shown once the save is open, where the player left it last time.
    if (!headless && !window.Open(engine::WindowOptions{.hidden = true})) {
        if (!options.screenshot.empty()) {
            std::fprintf(stderr, "No window could be opened for the screenshot\n");
            return 1;
        }
        engine::Log::Warning("app", "No window could be opened: running headless");
        headless = true;
    }

    // The save, the resources and every system below belong to this runtime and go with it.
    engine::Runtime runtime(engine::RuntimeOptions{
        .headless = headless, .deterministicLoads = headless || !options.screenshot.empty(), .randomSeed = options.seed});
    if (!engine::PreferenceStore::Open(prefsPath)) {
        std::fprintf(stderr, "Cannot open the save file %s\n", prefsPath.c_str());
        return 1;
    }
    content::RegisterGameSounds();
    content::RegisterScenes();
    if (options.track && !engine::SceneRegistry::Has(*options.track)) {
        std::fprintf(stderr, "There is no track with build index %d\n", *options.track);
        return 2;
    }
    if (options.scene && !engine::SceneRegistry::Has(*options.scene)) {
        std::fprintf(stderr, "There is no scene with build index %d\n", *options.scene);
        return 2;
    }
    if (const std::vector<std::string> missing = app::MissingBeforeTheRace(); !missing.empty())
        return CannotStart(missing);
    if (options.connect) game::RoomService::OverrideSettings(*options.connect);
    // Headless, only the online bot races in rooms; an offline race opens no socket to the room server.
    if (headless && !options.online) game::RoomService::StayOffline();
    // A room server named on the command line or in the save keeps the shared leaderboard too.
    content::PlatformServiceSettings services;
    services.playerName = options.player;
    if (options.connect || multiplayer::ConnectionSettings::StoredInPreferences())
        services.sharedLeaderboard = game::RoomService::Settings();
    content::StartPlatformServices(runtime, prefsPath, services);

    // Each system leaves the runtime when it goes, in the reverse order of these lines.
    engine::PhysicsWorld physics(runtime);
    engine::AudioSystem audio(runtime, {.output = headless ? engine::AudioOutput::None : engine::AudioOutput::Default});
    if (audio.Device()) content::PrepareSoundEffects();  // rendered on workers, ready before the first crash
    engine::InputSystem input(runtime);
    content::QuickRace race(options.bot ? content::QuickRace::Driver::Autopilot : content::QuickRace::Driver::Player,
                            options.track, options.scene);
    if (options.skilled) race.DriveWith(content::QuickRace::kSkilledDriving);
    if (options.online)
        race.RaceOnline({.room = options.room, .players = options.players, .nickname = "Bot " + std::to_string(options.seed)});
    if (headless) {
        const int exitCode = RunHeadless(runtime, options, race, prefsPath, stop);
        if (!stop.Received()) SettleSharedScores();  // asked to stop: what is unconfirmed waits in the save
        return exitCode;
    }

    if (options.screenshot.empty()) window.Show(SavedWindowPlace());
    input.AttachWindow(window.Native(), window.OnSdlEvent);
    engine::RenderSystem renderer(runtime, window);
    engine::UiSystem ui(runtime);
    ui.AttachWindow(window, renderer);
    const int exitCode = RunWindowed(runtime, options, race, window, renderer, prefsPath, stop);
    if (options.screenshot.empty()) KeepWindowPlace(window);
    ui.DetachWindow();
    if (!stop.Received()) SettleSharedScores();
    return exitCode;
}
