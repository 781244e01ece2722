/*
 * Takes one SDL window through its life: Open creates the window and then its GL context, Show
 * places and reveals it, PumpEvents turns SDL events into flags and callbacks, and Close undoes it
 * all. A failing step in Open logs and leaves cleanup to Close, which copes with a half-opened
 * window. The file-level pointer is set once Open has fully succeeded, and it makes a second
 * Window refuse to open. Size and placement decisions are left to PlaceWindow, both at Open and at
 * Show. ReadPixels needs the context current on the calling thread, as GL calls do.
 */
#include "engine/render/Window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/PngWriter.h"

namespace engine {
namespace {
/// The area of the first display outside task bars; a plain 1920 x 1080 when SDL cannot tell.
WindowRect UsableBounds() {
    SDL_Rect area{0, 0, 1920, 1080};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0) SDL_GetDisplayBounds(0, &area);
    return {area.x, area.y, area.w, area.h};
}
}  // namespace
namespace {
// Non-owning; set at the end of a successful Open and cleared by that window's Close, so it does
// not outlive the object.
Window* currentWindow = nullptr;
}

Window::~Window() { Close(); }

Window* Window::Current() { return currentWindow; }

bool Window::Open(const WindowOptions& options) {
    // Opening twice on the same object counts as success, but the new options are ignored.
    if (window != nullptr) {
        Log::Warning("render", "Window already open");
        return true;
    }
    if (currentWindow != nullptr) {
        Log::Error("render", "Another window is already open");
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error("render", std::string("Cannot start SDL video: ") + SDL_GetError());
        return false;
    }
    // Recorded before anything else can fail, so that Close balances SDL's reference-counted
    // subsystem start exactly once.
    ownsVideoSubsystem = true;

    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    wantedWidth = options.width > 0 ? options.width : 1280;
    wantedHeight = options.height > 0 ? options.height : 720;
    // A hidden window keeps the size asked for (a screenshot's frame); a shown one fits the display.
    WindowPlacement place{{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, wantedWidth, wantedHeight}, false};
    // No saved place is known here; Show supplies it later. A wanted 1280 x 720 on a usable 1366 x
    // 768 scales by 0.96 to 1228 x 691, placed at 69, 38 from the area's corner.
    if (!options.hidden) place = PlaceWindow(UsableBounds(), wantedWidth, wantedHeight, std::nullopt);
    if (place.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow(options.title.c_str(), place.rect.x, place.rect.y, place.rect.width, place.rect.height,
                              flags);
    if (window == nullptr) {
        Log::Error("render", std::string("Cannot create window: ") + SDL_GetError());
        Close();
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        Log::Error("render", std::string("Cannot create an OpenGL 3.3 core context: ") + SDL_GetError());
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(context));
    // epoxy reports 3.3 as 33 and can tell only with a context current, hence after
    // SDL_GL_MakeCurrent. The second test turns away OpenGL ES.
    if (epoxy_gl_version() < 33 || !epoxy_is_desktop_gl()) {
        Log::Error("render", "OpenGL 3.3 core is not available");
        Close();
        return false;
    }
    // Adaptive vsync first (no stutter on a missed frame), then plain vsync; some drivers offer neither.
    if (options.vsync) {
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    // The same object may be opened again after Close, so flags from its earlier life are dropped.
    quitRequested = false;
    resized = false;
    currentWindow = this;
    Log::Info("render", std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
                            reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return true;
}

// Starts from the size wanted at Open, not the current one, so calling it again does not shrink
// the window step by step.
void Window::Show(const std::optional<WindowRect>& saved) {
    if (window == nullptr) return;
    const WindowPlacement place = PlaceWindow(UsableBounds(), wantedWidth, wantedHeight, saved);
    // Sized to the display as well: without a window manager full screen is only asked for, not granted.
    SDL_SetWindowSize(window, place.rect.width, place.rect.height);
    SDL_SetWindowPosition(window, place.rect.x, place.rect.y);
    SDL_ShowWindow(window);
    SDL_SetWindowFullscreen(window, place.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Set by hand so that the new size is noticed without waiting for PumpEvents to deliver SDL's
    // size event.
    resized = true;
    Log::Info("render", (place.fullScreen ? "Full screen " : "Window ") + std::to_string(place.rect.width) + " x " +
                            std::to_string(place.rect.height) + " at " + std::to_string(place.rect.x) + ", " +
                            std::to_string(place.rect.y));
}

std::optional<WindowRect> Window::Placement() const {
    if (window == nullptr) return std::nullopt;
    const Uint32 flags = SDL_GetWindowFlags(window);
    if (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED |
                 SDL_WINDOW_MINIMIZED))
        return std::nullopt;
    // Position and size are both of the client area in screen units, the form PlaceWindow expects
    // back as `saved`.
    WindowRect rect;
    SDL_GetWindowPosition(window, &rect.x, &rect.y);
    SDL_GetWindowSize(window, &rect.width, &rect.height);
    return rect;
}

// Teardown runs in reverse of Open: context, window, subsystem. Each step checks and resets its
// own state, so a second call, or one after a partial Open, does nothing extra.
void Window::Close() {
    if (context != nullptr) {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
        context = nullptr;
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (ownsVideoSubsystem) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ownsVideoSubsystem = false;
    }
    // A Window that never became the current one must not clear the pointer to the one that is
    // open.
    if (currentWindow == this) currentWindow = nullptr;
}

void Window::PumpEvents() {
    if (window == nullptr) return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) quitRequested = true;
        // Window events carry an id; those of other SDL windows must not close or resize this one.
        if (event.type == SDL_WINDOWEVENT && event.window.windowID == SDL_GetWindowID(window)) {
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) quitRequested = true;
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED)
                resized = true;
        }
        // Raised after the flags are updated, so a listener already sees the quit or resize this
        // event caused.
        OnSdlEvent.Raise(event);
    }
}

float Window::RefreshRate() const {
    SDL_DisplayMode mode{};
    // SDL also uses a rate of 0 for unspecified, so callers have a single value to check for
    // unknown.
    if (window == nullptr || SDL_GetWindowDisplayMode(window, &mode) != 0) return 0.0f;
    return static_cast<float>(mode.refresh_rate);
}

Vec2 Window::DrawableSize() const {
    if (window == nullptr) return Vec2(0.0f);
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return Vec2(static_cast<float>(w), static_cast<float>(h));
}

void Window::SwapBuffers() {
    if (window != nullptr) SDL_GL_SwapWindow(window);
}

bool Window::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const {
    if (window == nullptr || context == nullptr) {
        Log::Error("render", "No window to read pixels from");
        return false;
    }
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    if (w <= 0 || h <= 0) {
        Log::Error("render", "Window has no drawable area");
        return false;
    }
    // Empties errors left by earlier GL calls, so the check after the read reports this read
    // alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows are packed without padding, matching the buffer below. At width 3 a row is 12 bytes; an
    // alignment of 8 would stretch it to 16 and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    if (glGetError() != GL_NO_ERROR) {
        Log::Error("render", "Reading the frame failed");
        return false;
    }
    // GL's rows start at the bottom; images start at the top.
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    // The outputs are first touched here, so a failed read leaves the caller's values as they
    // were.
    rgba.resize(bottomUp.size());
    // With 720 rows, output row 0 copies GL row 719 and output row 719 copies GL row 0.
    for (int y = 0; y < h; ++y)
        std::memcpy(rgba.data() + rowBytes * static_cast<std::size_t>(y),
                    bottomUp.data() + rowBytes * static_cast<std::size_t>(h - 1 - y), rowBytes);
    width = w;
    height = h;
    return true;
}

bool Window::SavePng(const std::string& path) const {
    std::vector<std::uint8_t> rgba;
    int w = 0;
    int h = 0;
    if (!ReadPixels(rgba, w, h)) return false;
    return PngWriter::Write(path, rgba.data(), w, h);
}

}  // namespace engine
