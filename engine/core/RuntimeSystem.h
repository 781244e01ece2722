#pragma once
// A platform system that the runtime drives alongside the components: physics, audio, rendering.

namespace engine {

class RuntimeSystem {
public:
    virtual ~RuntimeSystem() = default;
    /// After the components' OnFixedStep of each 1/60 s step: advance the simulation and report contacts.
    virtual void FixedStep(float /*fixedDelta*/) {}
    /// After the late frame callbacks: follow moved objects (sound positions, the listener).
    virtual void LateFrame() {}
    /// Around the components' OnGui.
    virtual void BeginGui() {}
    virtual void EndGui() {}
    /// Draw the frame; never called headless.
    virtual void Render() {}
};

}  // namespace engine
