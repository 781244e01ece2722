#pragma once
// Scenes are registered by build index (0 loading, 1 main menu, 2 and up tracks) as recipes that build them
// from data. A load replaces the active scene at the start of the next frame; a background load reads the
// scene's data on a worker thread first and reports progress while it does.

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>

namespace engine {

class Scene;

/// Reports how far a background load has come, 0..1.
class LoadProgress {
public:
    void Report(float fraction);
    float Value() const { return value.load(std::memory_order_acquire); }

private:
    std::atomic<float> value{0.0f};
};

/// How one scene is made. A fresh recipe object is made for every load.
class SceneRecipe {
public:
    virtual ~SceneRecipe() = default;
    /// Reads and parses what the scene needs. In a background load this runs on a worker thread, so it may
    /// only read files (Resources::ReadJson), log, and report progress; it must not touch any scene object.
    virtual void Prepare(LoadProgress& /*progress*/) {}
    /// Creates the scene's objects and components on the main thread.
    virtual void Build(Scene& scene) = 0;
};

class SceneRegistry {
public:
    using Factory = std::function<std::unique_ptr<SceneRecipe>()>;
    static void Register(int buildIndex, std::string name, Factory factory);
    static bool Has(int buildIndex);
    static std::string Name(int buildIndex);
    static std::unique_ptr<SceneRecipe> MakeRecipe(int buildIndex);
    static void Clear();

private:
    struct Entry {
        std::string name;
        Factory factory;
    };
    static std::map<int, Entry>& Entries();
};

/// A running background load, as the loading screen's progress bar follows it.
class SceneLoad {
public:
    int BuildIndex() const { return buildIndex; }
    /// 0..1: 0.9 when the data has been read, 1 once the scene is built and active.
    float Progress() const { return done.load() ? 1.0f : 0.9f * progress.Value(); }
    bool IsDone() const { return done.load(); }

private:
    friend class Runtime;
    int buildIndex = -1;
    std::unique_ptr<SceneRecipe> recipe;
    LoadProgress progress;
    std::future<void> prepared;
    std::atomic<bool> done{false};
};

}  // namespace engine
