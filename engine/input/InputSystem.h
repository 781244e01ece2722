#pragma once
// Feeds the window's SDL events to Input, opens game controllers as they are connected, keeps the screen
// size current and ends each input frame after the GUI pass.
//
// Wiring in the app, once at start-up:
//     engine::InputSystem input(runtime);                      // loads resources/InputMap.json
//     input.AttachWindow(window.Native(), window.OnSdlEvent);  // windowed only
// and per frame: window.PumpEvents(); runtime.Step(dt);  The pump runs before Step, so everything pressed
// since the last frame reads as "went down" for the whole of the next one; EndGui clears it. Headless the
// system is made the same way without AttachWindow, and tests feed events through InputSimulator.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/RuntimeSystem.h"
#include "engine/input/Gamepad.h"
#include "engine/input/InputMap.h"

union SDL_Event;
struct SDL_Window;

namespace engine {

class InputSystem : public RuntimeSystem {
public:
    /// Starts from a clean Input with these bindings; by default the "InputMap" resource, or the built-in
    /// map when it is missing or malformed (logged).
    /// Without a map, the shipped one (or the built-in bindings when it cannot be read).
    explicit InputSystem(Runtime& runtime, std::shared_ptr<const InputMap> map = nullptr);
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    /// Listens to the window's events and opens its game controllers; the screen size follows the window.
    void AttachWindow(SDL_Window* window, Event<const SDL_Event&>& events);
    void DetachWindow();
    /// Applies one event: what AttachWindow subscribes, public for apps that pump events themselves.
    void HandleEvent(const SDL_Event& event);

    /// Ends the input frame: after every component's OnGui, so all of them saw the same edges.
    void EndGui() override;

    static std::shared_ptr<const InputMap> LoadShippedMap();

private:
    void RefreshScreenSize();
    void OpenController(int deviceIndex);
    void CloseController(std::int32_t instanceId);

    struct OpenPad {
        std::int32_t instanceId = 0;
        SDL_GameController* handle = nullptr;
    };
    SDL_Window* window = nullptr;
    Connection events;
    bool startedControllerSubsystem = false;
    std::vector<OpenPad> pads;
};

}  // namespace engine
