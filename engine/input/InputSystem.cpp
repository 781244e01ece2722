/*
 * Connects an SDL window and its game controllers to the static Input state. Constructing the
 * system resets Input and installs a map; AttachWindow then subscribes HandleEvent, which does its
 * own work on device and resize events before forwarding every event to Input. EndGui closes the
 * input frame. The pads list owns the open controller handles until CloseController or
 * DetachWindow releases them.
 */
#include "engine/input/InputSystem.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace engine {
namespace {
constexpr std::string_view kTag = "input";
}

std::shared_ptr<const InputMap> InputSystem::LoadShippedMap() {
    if (auto loaded = Resources::Load<InputMap>("InputMap")) return loaded;
    Log::Warning(kTag, "Using the built-in input bindings");
    return InputMap::Defaults();
}

InputSystem::InputSystem(Runtime& runtime, std::shared_ptr<const InputMap> map) : RuntimeSystem(runtime) {
    const Runtime::Scope mine(runtime);
    // Input is shared static state, so the reset comes before SetMap and bindings from an earlier
    // system do not carry over.
    Input::Reset();
    Input::SetMap(map ? std::move(map) : LoadShippedMap());
}

// The subscribed lambda captures this, so the connection has to end before the object does.
InputSystem::~InputSystem() { DetachWindow(); }

void InputSystem::AttachWindow(SDL_Window* sdlWindow, Event<const SDL_Event&>& source) {
    // Attaching again first drops the old subscription, handles and window.
    DetachWindow();
    window = sdlWindow;
    events = source.Connect([this](const SDL_Event& event) { HandleEvent(event); });
    RefreshScreenSize();
    // Only a subsystem started here is noted for shutdown; one that was already running is left
    // for its owner to quit.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
            startedControllerSubsystem = true;
        else
            Log::Warning(kTag, std::string("Game controllers unavailable: ") + SDL_GetError());
    }
    // Controllers plugged in before start-up: SDL announces them too, but only on the next pump.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenController(i);
}

void InputSystem::DetachWindow() {
    events.Disconnect();
    // Handles are closed while the controller subsystem is still up, before it may be quit below.
    for (const OpenPad& pad : pads) SDL_GameControllerClose(pad.handle);
    pads.clear();
    if (startedControllerSubsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    startedControllerSubsystem = false;
    window = nullptr;
}

void InputSystem::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        // SDL puts a device index in which for an added controller but an instance id for a
        // removed one, hence the different parameters of the two methods.
        case SDL_CONTROLLERDEVICEADDED: OpenController(event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: CloseController(event.cdevice.which); break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) RefreshScreenSize();
            break;
        default: break;
    }
    // Comes last, so Input handles a resize event with the new screen size already set.
    Input::HandleEvent(event);
}

void InputSystem::EndGui() { Input::EndFrame(Time::UnscaledDelta()); }

void InputSystem::RefreshScreenSize() {
    if (!window) return;
    int pointsW = 0, pointsH = 0, pixelsW = 0, pixelsH = 0;
    SDL_GetWindowSize(window, &pointsW, &pointsH);
    SDL_GL_GetDrawableSize(window, &pixelsW, &pixelsH);
    // Keeps the last good size when the drawable is empty, and avoids dividing by zero below.
    if (pixelsW <= 0 || pixelsH <= 0) return;
    const Vec2 pixels{static_cast<float>(pixelsW), static_cast<float>(pixelsH)};
    const Vec2 points{static_cast<float>(pointsW), static_cast<float>(pointsH)};
    // The second argument is points per pixel: a 1280 x 720 window with a 2560 x 1440 drawable
    // gives 0.5 on both axes.
    Input::SetScreenSize(pixels, points / pixels);
}

void InputSystem::OpenController(int deviceIndex) {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) || !SDL_IsGameController(deviceIndex)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A controller present at start-up is found by AttachWindow's loop and again by SDL's added
    // event; the instance id stops a second open.
    if (std::any_of(pads.begin(), pads.end(), [&](const OpenPad& pad) { return pad.instanceId == id; })) return;
    SDL_GameController* handle = SDL_GameControllerOpen(deviceIndex);
    if (!handle) {
        Log::Warning(kTag, std::string("Cannot open game controller: ") + SDL_GetError());
        return;
    }
    pads.push_back({id, handle});
    Input::ControllerConnected(id);
    const char* name = SDL_GameControllerName(handle);
    Log::Info(kTag, std::string("Game controller connected: ") + (name ? name : "unnamed"));
}

void InputSystem::CloseController(std::int32_t instanceId) {
    auto it = std::find_if(pads.begin(), pads.end(), [&](const OpenPad& pad) { return pad.instanceId == instanceId; });
    // Controllers that were never opened, or are already closed, have no entry and are ignored.
    if (it == pads.end()) return;
    SDL_GameControllerClose(it->handle);
    pads.erase(it);
    Log::Info(kTag, "Game controller disconnected");
}

}  // namespace engine
