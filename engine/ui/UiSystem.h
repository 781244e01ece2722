#pragma once
// The screen overlays: routes the pointer to the retained widgets every frame, and, with a window, runs
// Dear ImGui around the components' OnGui and draws every canvas through it after the 3D scene.
//
// Frame: LateFrame routes the pointer (enter, exit, down, up, click, slider drags, typing into the focused
// field); BeginGui starts the ImGui frame, so components' OnGui may call ImGui::Begin/...; EndGui draws the
// canvases and ends the ImGui frame; the renderer's overlay event puts it on screen.
// Headless there is no ImGui context: routing works the same, nothing is drawn, and components' OnGui must
// not call ImGui unless GuiActive() says so.
//
// Wiring in the app, after the input system (the layout follows Input::ScreenSize()):
//     engine::UiSystem ui(runtime);
//     ui.AttachWindow(window, renderSystem);
// and destroy (or DetachWindow) it while the window and its GL context still exist.

#include <memory>

#include "engine/core/Event.h"
#include "engine/core/RuntimeSystem.h"
#include "engine/ui/PointerRouter.h"
#include "engine/ui/UiFonts.h"

union SDL_Event;
struct SDL_Window;
struct ImGuiContext;

namespace engine {

class RenderSystem;
class Runtime;
class UiRenderer;
class Window;

class UiSystem : public RuntimeSystem {
public:
    explicit UiSystem(Runtime& runtime);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    /// Creates the ImGui context for an OpenGL window and draws whenever `drawOverlay` is raised (after the
    /// 3D scene, before the swap). False, logged, if ImGui's backends cannot start.
    bool AttachWindow(SDL_Window* window, void* glContext, Event<const SDL_Event&>& sdlEvents, Event<>& drawOverlay);
    /// The same for the game's window, drawing on the render system's overlay.
    bool AttachWindow(Window& window, RenderSystem& renderer);
    /// Shuts ImGui down; needs the window's GL context to be current.
    void DetachWindow();
    bool HasWindow() const { return context != nullptr; }

    void LateFrame() override;
    void BeginGui() override;
    void EndGui() override;

    /// Inside the GUI pass of a windowed run: ImGui calls are allowed.
    static bool GuiActive();

    PointerRouter& Router() { return router; }
    const PointerRouter& Router() const { return router; }

private:
    void DrawOverlay();

    Runtime& runtime;
    PointerRouter router;
    UiFonts fonts;
    std::unique_ptr<UiRenderer> renderer;
    SDL_Window* window = nullptr;
    ImGuiContext* context = nullptr;
    Connection sdlEventsConnection;
    Connection overlayConnection;
    bool frameOpen = false;  // between NewFrame and Render
    bool frameReady = false;  // Render ran this frame and nothing drew it yet
};

}  // namespace engine
