#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context loaded through libepoxy, its event pump,
// and frame read-back for screenshots. One window is open per process, because SDL has one event queue per
// process and PumpEvents takes every event in it; Current() finds it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/render/WindowPlacement.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

struct WindowOptions {
    std::string title = "Countersteer";
    int width = 1280;      ///< client area in screen units wanted; a shown window is fitted to its display
    int height = 720;
    bool hidden = false;   ///< tests and screenshots render into a window that is never shown
    bool vsync = true;     ///< wait for the display's refresh on SwapBuffers (ignored where unsupported)
    bool resizable = true;
};

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// The open window, or nullptr when none is open.
    static Window* Current();

    /// Opens the window and its GL context and makes the context current. Logs and returns false when SDL,
    /// the display or a 3.3 core context is not available (headless machines).
    bool Open(const WindowOptions& options);
    void Close();
    bool IsOpen() const { return window != nullptr; }

    /// Shows a window opened hidden, placed as PlaceWindow says on its display (the saved place of a window the
    /// player moved or resized, if it fits), and lays out the frame at once at that size.
    void Show(const std::optional<WindowRect>& saved);
    /// Where the window is now, for the next start; nothing while it is hidden, full screen or maximised.
    std::optional<WindowRect> Placement() const;

    /// Polls every pending SDL event, raises OnSdlEvent for each, and remembers quit and resize requests.
    void PumpEvents();
    bool QuitRequested() const { return quitRequested; }
    void ClearQuitRequest() { quitRequested = false; }

    /// Size of the drawable area in pixels (differs from the window size on high-density screens).
    Vec2 DrawableSize() const;
    /// (Hz) of the display the window is on, or 0 when the display does not say.
    float RefreshRate() const;
    /// True once after the drawable size changed, until the renderer calls AcknowledgeResize().
    bool Resized() const { return resized; }
    void AcknowledgeResize() { resized = false; }

    void SwapBuffers();

    SDL_Window* Native() const { return window; }
    void* GlContext() const { return context; }

    /// Reads the frame drawn so far (the back buffer: call before SwapBuffers) as RGBA8, top row first.
    bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const;
    /// ReadPixels written as a PNG file; logs and returns false when the frame or the file cannot be had.
    bool SavePng(const std::string& path) const;

    /// Every SDL event polled by PumpEvents, in order; input and the UI subscribe here.
    Event<const SDL_Event&> OnSdlEvent;

private:
    SDL_Window* window = nullptr;
    void* context = nullptr;
    bool quitRequested = false;
    bool resized = false;
    bool ownsVideoSubsystem = false;
    int wantedWidth = 1280;
    int wantedHeight = 720;
};

}  // namespace engine
