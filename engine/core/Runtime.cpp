/*
 * Owns the scenes and drives their components through life. Step advances the clock, applies a
 * pending load, creates and starts new components, runs the frame phases and finally destroys what
 * is due. Flags on each component record how far it has come and decide which callbacks it still
 * gets. Callbacks may add or destroy objects, so the loops walk handles and resolve each one just
 * before use. The current runtime is a per-thread pointer that must be set before code relying on
 * Current runs.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/RuntimeSystem.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "core";
// A new thread starts with no current runtime, so it must open a Scope first, as the background
// load does.
thread_local Runtime* current = nullptr;

// Taking handles up front means an object destroyed by an earlier callback shows up as an empty
// handle instead of a dangling pointer.
template <class T>
std::vector<Handle<T>> HandlesOf(const std::vector<T*>& pointers) {
    return {pointers.begin(), pointers.end()};
}

}  // namespace

Runtime::Runtime(RuntimeOptions runtimeOptions) : options(runtimeOptions) {
    previous = current;
    // The token lets the destructor tell whether the previous runtime still exists before making
    // it current again.
    if (previous) previousLife = previous->life;
    // Must come before the seeding, because Random works on the generator of the current runtime.
    current = this;
    Random::Seed(options.randomSeed);
    activeScene = std::make_unique<Scene>(*this, -1, "Empty");
    persistentScene = std::make_unique<Scene>(*this, -1, "Kept across loads");
}

Runtime::~Runtime() {
    // Teardown runs with this runtime current, so the components going hear their own state.
    Runtime* const wasCurrent = current;
    current = this;
    // The worker uses this runtime and its recipe, so it has to end before either is freed. Unlike
    // get(), wait() does not rethrow an error from Prepare.
    if (backgroundLoad && backgroundLoad->prepared.valid()) backgroundLoad->prepared.wait();
    for (Scene* scene : {activeScene.get(), persistentScene.get()}) {
        std::vector<SceneObject*> roots;
        for (const auto& root : scene->roots) roots.push_back(root.get());
        for (const Handle<SceneObject>& root : HandlesOf(roots))
            if (SceneObject* object = root.Get()) DestroyNow(*object);
    }
    activeScene.reset();
    persistentScene.reset();
    context.Clear();
    // Released after the scenes and the context, so registrations dropped by them can still
    // unregister; later ones see an expired token and leave the runtime alone.
    life.reset();
    if (wasCurrent != this)
        current = wasCurrent;
    else
        current = previousLife.expired() ? nullptr : previous;
}

Runtime& Runtime::Current() {
    if (!current) {
        // A programmer error with no sensible fallback: every facade needs a runtime to act on.
        std::fprintf(stderr, "engine::Runtime::Current() called with no runtime on this thread\n");
        std::abort();
    }
    return *current;
}

bool Runtime::HasCurrent() { return current != nullptr; }
void Runtime::MakeCurrent() { current = this; }

// Each scope restores the pointer it found, so nested scopes must end in reverse order.
Runtime::Scope::Scope(Runtime& runtime) : saved(current) { current = &runtime; }
Runtime::Scope::~Scope() { current = saved; }

SystemRegistration Runtime::AddSystem(RuntimeSystem& system) {
    assert(std::find(systems.begin(), systems.end(), &system) == systems.end() && "system added twice");
    systems.push_back(&system);
    ++systemsVersion;
    return SystemRegistration(*this, system);
}
void Runtime::RemoveSystem(RuntimeSystem& system) {
    std::erase(systems, &system);
    ++systemsVersion;
}

// Registration happens while the derived system is not yet constructed, so AddSystem may store the
// pointer but must not call any virtual method on it.
RuntimeSystem::RuntimeSystem(Runtime& owner) : runtime(owner), registration(owner.AddSystem(*this)) {}

SystemRegistration::SystemRegistration(Runtime& owner, RuntimeSystem& added)
    : runtime(&owner), system(&added), runtimeLife(owner.life) {}

SystemRegistration& SystemRegistration::operator=(SystemRegistration&& other) noexcept {
    if (this != &other) {
        // Drops the registration held so far; the source is then emptied so that its own Remove
        // does nothing.
        Remove();
        runtime = std::exchange(other.runtime, nullptr);
        system = std::exchange(other.system, nullptr);
        runtimeLife = std::move(other.runtimeLife);
        other.runtimeLife.reset();
    }
    return *this;
}

void SystemRegistration::Remove() {
    if (system && !runtimeLife.expired()) runtime->RemoveSystem(*system);
    runtime = nullptr;
    system = nullptr;
    runtimeLife.reset();
}

// Only queues the component; its OnCreate comes from CreatePending once its object is active.
void Runtime::Enlist(Component& component) {
    pending.emplace_back(&component);
    ++structureVersion;
}

// --- The frame -----------------------------------------------------------------------------------------

void Runtime::Step(float dt) {
    const Scope stepping(*this);
    Time::State& time = Time::Current();
    // A negative frame time counts as zero.
    dt = std::max(0.0f, dt);
    ++time.frameCount;
    time.unscaledDelta = dt;
    // With dt 0.02 and scale 0.5, delta is 0.01 while unscaledDelta stays 0.02.
    const float scaledDt = dt * time.scale;
    time.delta = scaledDt;
    time.seconds += scaledDt;
    time.unscaledSeconds += dt;

    // Loading comes before creation, so components enlisted while the new scene is built can be
    // created and started in this same frame.
    RunPendingLoad();
    CreatePending();
    StartNew();
    RunFixedSteps(scaledDt);
    // RunFixedSteps leaves the fixed step in delta, so the frame's own value is put back for the
    // phases below.
    time.delta = scaledDt;

    ForEachLiveComponent(Component::kFrame, [](Component& c) { c.OnFrame(); });
    routines.ResumeDue(time.delta, time.unscaledDelta);
    ForEachLiveComponent(Component::kLateFrame, [](Component& c) { c.OnLateFrame(); });
    for (RuntimeSystem* system : systems) system->LateFrame();

    for (RuntimeSystem* system : systems) system->BeginGui();
    ForEachLiveComponent(Component::kGui, [](Component& c) { c.OnGui(); });
    for (RuntimeSystem* system : systems) system->EndGui();

    if (!options.headless) {
        ForEachLiveComponent(Component::kDraw, [](Component& c) { c.OnBeforeDraw(); });
        for (RuntimeSystem* system : systems) system->Render();
    }

    // Objects queued with Destroy still receive the phases above; they go here, when no loop is
    // walking the per-frame lists.
    DestroyDue();
    CompactLists();
}

namespace {
constexpr int kDrawSlot = 4;  // the last: OnBeforeDraw
constexpr unsigned char kPhaseBits[] = {1, 2, 4, 8, 16};  // Component::PerFrame, in the order of Runtime::perFrame
int PhaseSlot(unsigned char phase) { return phase == 1 ? 0 : phase == 2 ? 1 : phase == 4 ? 2 : phase == 8 ? 3 : kDrawSlot; }
}  // namespace

void Runtime::CompactLists() {
    for (int slot = 0; slot < kPhaseCount; ++slot) {
        // CreatePending puts a component on the lists whatever its bits are. Those without the bit
        // for a phase leave here, and setting the bit later does not bring them back.
        std::erase_if(perFrame[slot], [bit = kPhaseBits[slot]](const Handle<Component>& h) {
            const Component* c = h.Get();
            return !c || !(c->perFrame & bit);
        });
    }
}

template <class Callback>
void Runtime::ForEachLiveComponent(unsigned char phase, Callback&& callback) {
    const std::vector<Handle<Component>>& list = perFrame[PhaseSlot(phase)];
    const std::size_t count = list.size();  // nothing joins these lists outside the creation step
    for (std::size_t i = 0; i < count; ++i) {
        // The handle and flags are read afresh for each entry, because an earlier callback in this
        // pass may have disabled or destroyed the component.
        Component* component = list[i].Get();
        if (component && (component->perFrame & phase) && component->started && component->enableLive &&
            !component->destroying)
            callback(*component);
    }
}

void Runtime::CreatePending() {
    // Components on inactive objects wait in `dormant`; they are looked at again only after something became
    // active, so a scene full of switched-off props costs nothing per frame. Dormant ones were enlisted before
    // any pending one, so they go first and creation keeps the order components were added in.
    std::vector<Handle<Component>> batch;
    if (dormantMayWake) {
        batch.swap(dormant);
        batch.insert(batch.end(), pending.begin(), pending.end());
        pending.clear();
        dormantMayWake = false;
    } else {
        batch.swap(pending);  // components added by these callbacks wait for the next frame
    }
    std::vector<Handle<Component>> created;
    for (const Handle<Component>& handle : batch) {
        Component* component = handle.Get();
        if (!component || component->destroying) continue;
        if (!component->owner->ActiveInHierarchy()) {
            dormant.push_back(handle);  // created when its object first becomes active
            continue;
        }
        // Set before OnCreate, so a component destroyed from inside that callback still hears
        // OnDestroy.
        component->created = true;
        unstarted.push_back(handle);
        // Headless no frame is drawn, so nothing joins the list of work for the picture (it would only grow).
        for (int slot = 0; slot < (options.headless ? kDrawSlot : kPhaseCount); ++slot) perFrame[slot].push_back(handle);
        created.push_back(handle);
        component->OnCreate();
    }
    // The whole batch hears OnCreate before this loop sends OnEnable. The enableLive test skips
    // components that ActivateTree already enabled from within an OnCreate.
    for (const Handle<Component>& handle : created) {
        Component* component = handle.Get();
        if (component && component->enabled && !component->enableLive && !component->destroying &&
            component->owner->ActiveInHierarchy()) {
            component->enableLive = true;
            component->OnEnable();
        }
    }
}

void Runtime::StartNew() {
    // Components that are disabled stay on the list until they are first enabled.
    std::vector<Handle<Component>> waiting;
    waiting.swap(unstarted);
    for (const Handle<Component>& handle : waiting) {
        Component* component = handle.Get();
        if (!component || component->destroying) continue;
        if (!component->enableLive) {
            unstarted.push_back(handle);
            continue;
        }
        // The phase loops skip a component until this is set, so OnFirstFrame comes before its
        // first OnFrame or OnFixedStep.
        component->started = true;
        component->OnFirstFrame();
    }
}

void Runtime::RunFixedSteps(float scaledDt) {
    Time::State& time = Time::Current();
    fixedAccumulator += scaledDt;
    const double step = Time::kFixedDelta;
    int steps = 0;
    // The small margin lets a sum that rounding left just short of a step still count, and the cap
    // limits the work of one slow frame.
    while (fixedAccumulator + 1e-7 >= step && steps < options.maxFixedStepsPerFrame) {
        time.delta = Time::kFixedDelta;
        ForEachLiveComponent(Component::kFixedStep, [](Component& c) { c.OnFixedStep(); });
        for (RuntimeSystem* system : systems) system->FixedStep(Time::kFixedDelta);
        fixedAccumulator -= step;
        ++steps;
    }
    // At the cap, the backlog is cut to one step at most, so a long stall is not caught up over
    // many frames.
    if (steps == options.maxFixedStepsPerFrame) fixedAccumulator = std::min(fixedAccumulator, step);
    // The margin above can leave the rest slightly below zero, which would make fixedAlpha
    // negative.
    fixedAccumulator = std::max(0.0, fixedAccumulator);
    time.fixedAlpha = static_cast<float>(fixedAccumulator / step);
}

// --- Activation ----------------------------------------------------------------------------------------

void Runtime::ActivateTree(SceneObject& object) {
    // Makes the next CreatePending look at the dormant components again; the loop below handles
    // just those already created.
    dormantMayWake = true;
    ++structureVersion;
    for (const Handle<Component>& handle : ComponentsOf(object.Hierarchy(Inactive::Skip))) {
        Component* c = handle.Get();
        if (c && c->created && c->enabled && !c->enableLive && !c->destroying && c->owner->ActiveInHierarchy()) {
            c->enableLive = true;
            c->OnEnable();
        }
    }
}

void Runtime::DeactivateTree(SceneObject& object) {
    for (const Handle<Component>& handle : ComponentsOf(object.Hierarchy(Inactive::Include)))
        if (Component* c = handle.Get()) Deactivate(*c);
}

void Runtime::Deactivate(Component& component) {
    routines.StopAll(component);
    if (component.enableLive) {
        // Cleared before the callback, so a nested deactivation from OnDisable does not send it
        // twice.
        component.enableLive = false;
        component.OnDisable();
    }
}

std::vector<Handle<Component>> Runtime::ComponentsOf(const std::vector<SceneObject*>& objects) {
    // Callbacks may add, remove or destroy components, so callers walk handles taken beforehand.
    std::vector<Handle<Component>> components;
    for (SceneObject* object : objects)
        for (const auto& c : object->components) components.emplace_back(c.get());
    return components;
}

// --- Destruction ---------------------------------------------------------------------------------------

void Runtime::Destroy(SceneObject& object, float delay) {
    if (object.destroying) return;
    if (delay <= 0.0f) object.destroyMarked = true;
    // An object queued twice is destroyed once: by the time the second entry is handled, its
    // handle is empty.
    destroyQueue.push_back({Handle<SceneObject>(&object), {}, Time::Seconds() + std::max(0.0f, delay)});
}

void Runtime::Destroy(Component& component, float delay) {
    if (component.destroying) return;
    if (delay <= 0.0f) component.destroyMarked = true;
    destroyQueue.push_back({{}, Handle<Component>(&component), Time::Seconds() + std::max(0.0f, delay)});
}

void Runtime::DestroyNow(SceneObject& object) {
    if (object.destroying) return;
    const std::vector<SceneObject*> tree = object.Hierarchy(Inactive::Include);
    // The whole tree is marked first, so a callback that calls DestroyNow on one of these objects
    // returns at once and the tree is not freed while it is being walked.
    for (SceneObject* node : tree) node->destroying = true;
    const Handle<SceneObject> self(&object);

    // Every component of the tree hears OnDisable before any hears OnDestroy, parents before children.
    const std::vector<Handle<Component>> components = ComponentsOf(tree);
    for (const Handle<Component>& handle : components)
        if (Component* c = handle.Get()) Deactivate(*c);
    for (const Handle<Component>& handle : components)
        if (Component* c = handle.Get()) Finalize(*c);
    if (SceneObject* alive = self.Get()) alive->DetachFromOwner();  // freed here, children with it
}

void Runtime::DestroyNow(Component& component) {
    if (component.destroying) return;
    const Handle<Component> self(&component);
    Deactivate(component);
    // OnDisable may itself have destroyed this component, and the reference would then be
    // dangling.
    if (!self.Alive()) return;
    Finalize(component);
    auto& list = component.owner->components;
    // This frees the component, so nothing may touch the reference afterwards.
    std::erase_if(list, [&](const std::unique_ptr<Component>& c) { return c.get() == &component; });
}

void Runtime::Finalize(Component& component) {
    if (component.destroying) return;
    component.destroying = true;
    routines.StopAll(component);  // OnDisable may have started one
    // A component that never heard OnCreate does not hear OnDestroy either.
    if (component.created) component.OnDestroy();
}

void Runtime::DestroyDue() {
    // OnDestroy may queue more destruction; those due now go in the same frame.
    for (int round = 0; round < 16 && !destroyQueue.empty(); ++round) {
        const double now = Time::Seconds() + 1e-9;
        std::vector<TimedDestroy> due;
        std::vector<TimedDestroy> later;
        for (TimedDestroy& entry : destroyQueue) (entry.dueAt <= now ? due : later).push_back(std::move(entry));
        // The queue is replaced before any callback runs, so entries added by OnDestroy join the
        // later ones and are looked at in the next round.
        destroyQueue = std::move(later);
        if (due.empty()) break;
        for (const TimedDestroy& entry : due) {
            if (SceneObject* object = entry.object.Get())
                DestroyNow(*object);
            else if (Component* component = entry.component.Get())
                DestroyNow(*component);
        }
    }
}

// --- Scenes --------------------------------------------------------------------------------------------

bool Runtime::LoadScene(int buildIndex) {
    if (!SceneRegistry::Has(buildIndex)) {
        Log::Error(kTag, "No scene with build index " + std::to_string(buildIndex));
        return false;
    }
    // Only notes the request; the next Step carries it out. A second call before then replaces the
    // first.
    requestedLoad = buildIndex;
    return true;
}

std::shared_ptr<const SceneLoad> Runtime::LoadSceneInBackground(int buildIndex) {
    if (!SceneRegistry::Has(buildIndex)) {
        Log::Error(kTag, "No scene with build index " + std::to_string(buildIndex));
        return nullptr;
    }
    // Waiting for the earlier worker keeps two background preparations from running at once on
    // this runtime.
    if (backgroundLoad && backgroundLoad->prepared.valid()) backgroundLoad->prepared.wait();
    auto load = std::make_shared<SceneLoad>();
    load->buildIndex = buildIndex;
    load->recipe = SceneRegistry::MakeRecipe(buildIndex);
    SceneRecipe* recipe = load->recipe.get();
    LoadProgress* progress = &load->progress;
    // The task holds raw pointers into the SceneLoad, so the load must outlive it; replacing,
    // overriding and teardown all wait for the worker first.
    load->prepared = std::async(std::launch::async, [this, recipe, progress] {
        const Scope loading(*this);  // the recipe reads this runtime's resources
        recipe->Prepare(*progress);
    });
    backgroundLoad = load;
    return load;
}

void Runtime::RunPendingLoad() {
    if (requestedLoad >= 0) {
        // The request is cleared before the swap, so a LoadScene call made by a callback during it
        // is kept for the next frame.
        const int buildIndex = std::exchange(requestedLoad, -1);
        if (backgroundLoad) {  // a plain load overrides one still in the background
            if (backgroundLoad->prepared.valid()) backgroundLoad->prepared.wait();
            backgroundLoad.reset();
        }
        std::unique_ptr<SceneRecipe> recipe = SceneRegistry::MakeRecipe(buildIndex);
        LoadProgress progress;
        recipe->Prepare(progress);
        ReplaceActiveScene(buildIndex, *recipe);
        return;
    }
    if (!backgroundLoad) return;
    auto& prepared = backgroundLoad->prepared;
    // With deterministicLoads set, the get() below blocks until the worker is done, so the frame
    // of the swap does not depend on its speed.
    if (!options.deterministicLoads && prepared.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    try {
        // Rethrows what Prepare threw; the active scene then stays as it is.
        prepared.get();
    } catch (const std::exception& error) {
        Log::Error(kTag, "Loading " + SceneRegistry::Name(backgroundLoad->buildIndex) + " failed: " + error.what());
        backgroundLoad.reset();
        return;
    }
    // Moving the load out leaves the member empty, so a callback may start another background load
    // during the swap, while this pointer keeps the recipe alive.
    const std::shared_ptr<SceneLoad> load = std::move(backgroundLoad);
    ReplaceActiveScene(load->buildIndex, *load->recipe);
    load->done = true;
}

void Runtime::ReplaceActiveScene(int buildIndex, SceneRecipe& recipe) {
    // The old scene stays the active one while its objects hear OnDisable and OnDestroy.
    std::vector<SceneObject*> roots;
    for (const auto& root : activeScene->roots) roots.push_back(root.get());
    for (const Handle<SceneObject>& root : HandlesOf(roots))
        if (SceneObject* object = root.Get()) DestroyNow(*object);

    activeScene = std::make_unique<Scene>(*this, buildIndex, SceneRegistry::Name(buildIndex));
    // Set before Build, so code the recipe runs already sees the new scene's load time.
    Time::Current().sceneLoadedAt = Time::Seconds();
    recipe.Build(*activeScene);
    Log::Info(kTag, "Loaded scene " + std::to_string(buildIndex) + " (" + activeScene->Name() + ")");
    // Listeners hear this after the recipe has built the scene but before the CreatePending that
    // follows in the same Step.
    OnSceneLoaded.Raise(buildIndex);
}

}  // namespace engine
