#pragma once
// A platform system that the runtime drives alongside the components: physics, audio, input, UI, rendering.
// A system joins its runtime's frame when it is made and leaves it when it goes, so no runtime is ever left
// holding a system that is gone; the runtime finds it with FindSystem<T>().

#include <memory>

#include "engine/core/Handle.h"

namespace engine {

class Runtime;
class RuntimeSystem;

/// Keeps a system in a runtime's frame for as long as it lives; harmless if the runtime went first.
class SystemRegistration {
public:
    SystemRegistration() = default;
    SystemRegistration(SystemRegistration&& other) noexcept { *this = std::move(other); }
    SystemRegistration& operator=(SystemRegistration&& other) noexcept;
    SystemRegistration(const SystemRegistration&) = delete;
    SystemRegistration& operator=(const SystemRegistration&) = delete;
    ~SystemRegistration() { Remove(); }

    void Remove();
    bool Registered() const { return system != nullptr && !runtimeLife.expired(); }

private:
    friend class Runtime;
    SystemRegistration(Runtime& runtime, RuntimeSystem& system);

    Runtime* runtime = nullptr;
    RuntimeSystem* system = nullptr;
    std::weak_ptr<const Lifetime> runtimeLife;
};

class RuntimeSystem {
public:
    /// Joins the runtime's frame, after the systems already in it.
    explicit RuntimeSystem(Runtime& runtime);
    virtual ~RuntimeSystem() = default;
    RuntimeSystem(const RuntimeSystem&) = delete;
    RuntimeSystem& operator=(const RuntimeSystem&) = delete;

    Runtime& OwnerRuntime() const { return runtime; }

    /// After the components' OnFixedStep of each 1/60 s step: advance the simulation and report contacts.
    virtual void FixedStep(float /*fixedDelta*/) {}
    /// After the late frame callbacks: follow moved objects (sound positions, the listener).
    virtual void LateFrame() {}
    /// Around the components' OnGui.
    virtual void BeginGui() {}
    virtual void EndGui() {}
    /// Draw the frame; never called headless.
    virtual void Render() {}

private:
    Runtime& runtime;
    SystemRegistration registration;
};

}  // namespace engine
