#pragma once
// The frame loop. Step(dt) advances one frame in a fixed order:
//   1. a pending scene load          2. OnCreate of new components, then their OnEnable
//   3. OnFirstFrame                  4. fixed steps at 60 Hz: OnFixedStep, then each system's FixedStep
//   5. OnFrame                       6. routines whose waits are over
//   7. OnLateFrame, systems' LateFrame  8. the GUI pass (OnGui between BeginGui and EndGui)
//   9. rendering (not headless): OnBeforeDraw, then each system's Render
//  10. destruction of objects marked for it
// Objects and components created during a frame start on the next one.
//
// Several runtimes may live in one process, one after another or side by side (a room server and its clients
// in one test). Each owns its state in its RuntimeContext; the static facades of the engine and the game act
// on the current runtime: the one being stepped, else the one made current last (a new runtime makes itself
// current). The current runtime is kept per thread; a background load's worker sees the runtime that started it.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/RuntimeContext.h"
#include "engine/core/RuntimeSystem.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoading.h"

namespace engine {


struct RuntimeOptions {
    bool headless = true;
    /// Background loads finish on the frame after they start instead of whenever the worker is done, so
    /// headless runs and tests are repeatable frame for frame.
    bool deterministicLoads = true;
    std::uint64_t randomSeed = 1;
    int maxFixedStepsPerFrame = 8;  ///< a slow frame drops simulated time beyond this rather than spiralling
};

class Runtime {
public:
    explicit Runtime(RuntimeOptions options = {});
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();

    /// The runtime the static facades act on; there must be one.
    static Runtime& Current();
    static bool HasCurrent();
    /// Makes this the current runtime of the calling thread until another is made current or stepped.
    void MakeCurrent();

    /// Makes a runtime current for a scope and puts the previous one back afterwards.
    class Scope {
    public:
        explicit Scope(Runtime& runtime);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Runtime* saved;
    };

    /// Everything this runtime owns besides its scenes (RuntimeLocal values).
    RuntimeContext& Context() { return context; }

    void Step(float dt);
    bool Headless() const { return options.headless; }

    Scene& ActiveScene() { return *activeScene; }
    /// Holds the objects kept across loads.
    Scene& PersistentScene() { return *persistentScene; }

    /// Replaces the active scene with a registered one at the start of the next frame. False if unknown.
    bool LoadScene(int buildIndex);
    /// Starts reading the scene's data in the background; it replaces the active scene when done.
    std::shared_ptr<const SceneLoad> LoadSceneInBackground(int buildIndex);
    /// Raised after a scene was built and became active, with its build index.
    Event<int> OnSceneLoaded;

    /// Destroys at the end of this frame, or once `delay` scaled seconds have passed.
    void Destroy(SceneObject& object, float delay = 0.0f);
    void Destroy(Component& component, float delay = 0.0f);
    /// Destroys at once: OnDisable and OnDestroy run before this returns.
    void DestroyNow(SceneObject& object);
    void DestroyNow(Component& component);

    RoutineScheduler& Routines() { return routines; }

    /// Grows whenever a component is added or an object becomes active: the only changes that can make a
    /// search for an active component find something it did not find before.
    std::uint64_t StructureVersion() const { return structureVersion; }
    /// Grows whenever a system joins or leaves: what FindSystem answers holds while this stays.
    std::uint64_t SystemsVersion() const { return systemsVersion; }

    /// The first component of type T on an active object, searching the active scene, then the kept objects.
    template <class T>
    T* FindActiveComponent() const {
        if (T* found = activeScene->FindActiveComponent<T>()) return found;
        return persistentScene->FindActiveComponent<T>();
    }

    /// The first added system that is a T, or nullptr.
    template <class T>
    T* FindSystem() const {
        for (RuntimeSystem* system : systems)
            if (T* match = dynamic_cast<T*>(system)) return match;
        return nullptr;
    }

private:
    friend class SceneObject;
    friend class Component;
    friend class SystemRegistration;
    friend class RuntimeSystem;

    /// Drives the system in every frame until the returned registration goes.
    [[nodiscard]] SystemRegistration AddSystem(RuntimeSystem& system);
    void RemoveSystem(RuntimeSystem& system);
    void Enlist(Component& component);
    void RunPendingLoad();
    void CreatePending();
    void StartNew();
    void RunFixedSteps(float scaledDt);
    /// Calls back every started, enabled component that still wants the per-frame callback `phase`.
    template <class Callback>
    void ForEachLiveComponent(unsigned char phase, Callback&& callback);
    void CompactLists();
    void DestroyDue();
    void ActivateTree(SceneObject& object);
    void DeactivateTree(SceneObject& object);
    /// Stops the component's routines and runs OnDisable if it is enabled.
    void Deactivate(Component& component);
    /// Marks the component destroyed and runs its OnDestroy if it was created.
    void Finalize(Component& component);
    static std::vector<Handle<Component>> ComponentsOf(const std::vector<SceneObject*>& objects);
    void ReplaceActiveScene(int buildIndex, SceneRecipe& recipe);

    struct TimedDestroy {
        Handle<SceneObject> object;
        Handle<Component> component;
        double dueAt = 0.0;  // scaled seconds
    };

    // Declared first so that it goes last: scenes and routines may still reach their state while they go.
    RuntimeContext context;
    std::shared_ptr<Lifetime> life = std::make_shared<Lifetime>();
    Runtime* previous = nullptr;  // current when this one was made; current again when this one goes
    std::weak_ptr<const Lifetime> previousLife;

    RuntimeOptions options;
    std::unique_ptr<Scene> activeScene;
    std::unique_ptr<Scene> persistentScene;
    std::vector<Handle<Component>> pending;    // added, OnCreate not yet run
    std::vector<Handle<Component>> dormant;    // added on an inactive object: created once it is active
    bool dormantMayWake = false;               // an object became active since dormant was last looked at
    std::uint64_t structureVersion = 0;
    std::uint64_t systemsVersion = 0;
    std::vector<Handle<Component>> unstarted;  // created, OnFirstFrame not yet run
    // Per-frame callback lists, in creation order: fixed step, frame, late frame, GUI, before drawing (left empty
    // headless). A component leaves a list once it turns out not to override that callback.
    static constexpr int kPhaseCount = 5;
    std::vector<Handle<Component>> perFrame[kPhaseCount];
    std::vector<TimedDestroy> destroyQueue;
    std::vector<RuntimeSystem*> systems;
    RoutineScheduler routines;
    double fixedAccumulator = 0.0;

    int requestedLoad = -1;  // a plain load waiting for the next frame
    std::shared_ptr<SceneLoad> backgroundLoad;
};

// Shorthands for game code, acting on the current runtime.
inline void Destroy(SceneObject& object, float delay = 0.0f) { Runtime::Current().Destroy(object, delay); }
inline void Destroy(Component& component, float delay = 0.0f) { Runtime::Current().Destroy(component, delay); }
inline void DestroyNow(SceneObject& object) { Runtime::Current().DestroyNow(object); }

}  // namespace engine
