/*
 * Drives coroutines through a list of entries. Starting a routine adopts its handle, fills in its
 * promise and runs it to its first wait; ResumeDue later resumes those whose wait is over. Finish
 * destroys the coroutine and may resume the parent that was waiting for it. A finished entry stays
 * listed with an empty handle until the sweep at the end of ResumeDue, so references to entries
 * hold while routines run.
 */
#include "engine/core/Routine.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrowing gives access to the exception's type. Since nothing leaves this function, the
        // routine goes on to its final suspend point and Resume finishes it like any other.
        throw;
    } catch (const std::exception& error) {
        Log::Error("core", std::string("A routine ended with an error: ") + error.what());
    } catch (...) {
        Log::Error("core", "A routine ended with an unknown error");
    }
}

bool Routine::ChildAwaiter::await_suspend(CoroutineHandle parent) {
    auto& promise = parent.promise();
    Component* owner = promise.owner.Get();
    // Returning false means the parent does not suspend, so it carries on past the co_await
    // without the child having run.
    if (!promise.scheduler || !owner) return false;
    childId = promise.scheduler->Adopt(*owner, std::move(child), promise.id);
    if (!promise.scheduler->IsRunning(childId)) return false;  // ended without waiting: carry on at once
    promise.wait = RoutineWait{RoutineWait::Kind::Child, 0.0, {}, childId};
    return true;
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& entry : entries)
        if (entry->handle) entry->handle.destroy();
}

RoutineId RoutineScheduler::Start(Component& owner, Routine routine) { return Adopt(owner, std::move(routine), {}); }

RoutineId RoutineScheduler::Adopt(Component& owner, Routine routine, RoutineId parent) {
    const Routine::CoroutineHandle handle = routine.Release();
    // A routine that was moved from has no coroutine; the zero id tests as false.
    if (!handle) return {};
    auto entry = std::make_unique<Entry>();
    entry->id = RoutineId{nextId++};
    entry->handle = handle;
    entry->owner = Handle<Component>(&owner);
    entry->ownerAddress = &owner;
    entry->parent = parent;
    // The promise must be complete before the first resume, because the body may await a child at
    // once and needs the scheduler, owner and id.
    handle.promise().id = entry->id;
    handle.promise().scheduler = this;
    handle.promise().owner = entry->owner;
    // Running the body may start more routines and reallocate the vector; the entry itself is on
    // the heap and does not move.
    Entry& adopted = *entry;
    entries.push_back(std::move(entry));
    Resume(adopted);
    return adopted.id;
}

RoutineScheduler::Entry* RoutineScheduler::Find(RoutineId id) const {
    for (const auto& entry : entries)
        if (entry->id == id && entry->handle) return entry.get();
    return nullptr;
}

bool RoutineScheduler::IsRunning(RoutineId id) const { return Find(id) != nullptr; }

std::size_t RoutineScheduler::RunningCount() const {
    return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e->handle; }));
}

void RoutineScheduler::Stop(RoutineId id) {
    Entry* entry = Find(id);
    if (!entry) return;
    entry->stopRequested = true;
    // A coroutine cannot be destroyed while it executes, so a running one is only flagged and
    // Resume finishes it once it suspends.
    if (!entry->running) Finish(*entry);
}

void RoutineScheduler::StopAll(const Component& owner) {
    // Mark first, so that finishing a nested routine does not resume a parent that is being stopped too.
    std::vector<Entry*> stopping;
    for (const auto& entry : entries) {
        if (entry->handle && entry->ownerAddress == &owner) {
            entry->stopRequested = true;
            stopping.push_back(entry.get());
        }
    }
    // A routine that stops its own owner's routines is destroyed when it next suspends.
    for (Entry* entry : stopping)
        if (entry->handle && !entry->running) Finish(*entry);
}

void RoutineScheduler::Resume(Entry& entry) {
    entry.running = true;
    entry.handle.resume();
    entry.running = false;
    entry.suspendedFrame = Time::FrameCount();
    if (entry.handle.done() || entry.stopRequested) Finish(entry);
}

void RoutineScheduler::Finish(Entry& entry) {
    // The handle is emptied before the destroy, so destructors of the routine's locals that call
    // back into the scheduler no longer find this entry.
    const Routine::CoroutineHandle handle = std::exchange(entry.handle, {});
    handle.destroy();
    if (!entry.parent) return;
    Entry* parent = Find(entry.parent);
    // A child that ends during its first run finds its parent still running; await_suspend then
    // lets the parent continue.
    if (!parent || parent->running || parent->stopRequested || !parent->owner) return;
    const RoutineWait& wait = parent->handle.promise().wait;
    if (wait.kind == RoutineWait::Kind::Child && wait.child == entry.id) Resume(*parent);
}

bool RoutineScheduler::IsDue(Entry& entry, float scaledDelta, float unscaledDelta) {
    // A routine that suspended in frame 5 is first looked at in frame 6, so timed waits start
    // counting with that frame's delta.
    if (entry.suspendedFrame >= Time::FrameCount()) return false;
    RoutineWait& wait = entry.handle.promise().wait;
    constexpr double kTolerance = 1e-6;  // float frame steps summed to a whole second land a hair short
    switch (wait.kind) {
        case RoutineWait::Kind::NextFrame: return true;
        case RoutineWait::Kind::ScaledSeconds:
            wait.remaining -= scaledDelta;
            return wait.remaining <= kTolerance;
        case RoutineWait::Kind::UnscaledSeconds:
            wait.remaining -= unscaledDelta;
            return wait.remaining <= kTolerance;
        // An empty condition counts as met, since calling an empty std::function would throw.
        case RoutineWait::Kind::Until: return !wait.until || wait.until();
        case RoutineWait::Kind::Child: return !IsRunning(wait.child);
    }
    return true;
}

void RoutineScheduler::ResumeDue(float scaledDelta, float unscaledDelta) {
    const std::size_t count = entries.size();  // routines started while resuming wait for the next frame
    for (std::size_t i = 0; i < count; ++i) {
        Entry& entry = *entries[i];
        if (!entry.handle || entry.running) continue;
        if (!entry.owner) {
            Finish(entry);  // the owner was destroyed: the routine dies with it
            continue;
        }
        if (IsDue(entry, scaledDelta, unscaledDelta)) Resume(entry);
    }
    std::erase_if(entries, [](const auto& entry) { return !entry->handle; });
}

}  // namespace engine
