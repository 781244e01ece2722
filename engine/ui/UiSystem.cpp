/*
 * Ties Dear ImGui's lifetime to one window and steps its frame through the engine's callbacks.
 * AttachWindow creates the context, both backends and the renderer, then subscribes to the
 * window's events and the overlay event; DetachWindow undoes this. BeginGui opens a frame, EndGui
 * draws the widgets and closes it, and DrawOverlay submits the result. The flags frameOpen and
 * frameReady keep these steps in order, so a step whose predecessor did not run returns early.
 * Without a context only LateFrame's pointer routing does any work.
 */
#include "engine/ui/UiSystem.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeLocal.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/ui/UiFrame.h"
#include "engine/ui/UiRenderer.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "ui";
RuntimeLocal<bool> guiActive;  // inside this runtime's GUI pass

}  // namespace

UiSystem::UiSystem(Runtime& owner) : RuntimeSystem(owner), runtime(owner) {}

UiSystem::~UiSystem() { DetachWindow(); }

// The flag is kept per runtime, so the check for a current one has to come first.
bool UiSystem::GuiActive() { return Runtime::HasCurrent() && *guiActive; }

bool UiSystem::AttachWindow(SDL_Window* sdlWindow, void* glContext, Event<const SDL_Event&>& sdlEvents,
                            Event<>& drawOverlay) {
    // Attaching again replaces the earlier window, and a failed attempt leaves the system
    // detached.
    DetachWindow();
    if (!sdlWindow || !glContext) {
        Log::Error(kTag, "No window to draw the UI in");
        return false;
    }
    IMGUI_CHECKVERSION();
    context = ImGui::CreateContext();
    // CreateContext leaves an already current context in place, so the new one is selected
    // explicitly.
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini beside the game
    io.LogFilename = nullptr;
    // Fonts are added before the first frame, as ImGui locks the atlas while a frame is open.
    fonts.Load(*io.Fonts);
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForOpenGL(sdlWindow, glContext)) {
        Log::Error(kTag, "Dear ImGui could not start on the SDL window");
        ImGui::DestroyContext(context);
        context = nullptr;
        return false;
    }
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        Log::Error(kTag, "Dear ImGui could not start on OpenGL");
        // Only the SDL backend had started, so only it is shut down, before the context that holds
        // its state.
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(context);
        context = nullptr;
        return false;
    }
    // Set only once both backends run, so a failed attach leaves LateFrame without a window to
    // measure.
    window = sdlWindow;
    renderer = std::make_unique<UiRenderer>(fonts);
    sdlEventsConnection = sdlEvents.Connect([this](const SDL_Event& event) {
        if (context) ImGui_ImplSDL2_ProcessEvent(&event);
    });
    overlayConnection = drawOverlay.Connect([this] { DrawOverlay(); });
    return true;
}

bool UiSystem::AttachWindow(Window& gameWindow, RenderSystem& renderer) {
    return AttachWindow(gameWindow.Native(), gameWindow.GlContext(), gameWindow.OnSdlEvent, renderer.OnDrawOverlay);
}

void UiSystem::DetachWindow() {
    // The handlers capture `this` and use the context, so they are disconnected before anything is
    // torn down.
    sdlEventsConnection.Disconnect();
    overlayConnection.Disconnect();
    if (context) {
        ImGui::SetCurrentContext(context);
        // Closes a frame left open when detaching happens between BeginGui and EndGui.
        if (frameOpen) ImGui::EndFrame();
        // Its GL objects can only be freed in the window's context; once that is gone they went with it.
        if (SDL_GL_GetCurrentContext())
            ImGui_ImplOpenGL3_Shutdown();
        else
            Log::Warning(kTag, "The UI was shut down after its window's GL context");
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(context);
    }
    context = nullptr;
    window = nullptr;
    renderer.reset();
    frameOpen = frameReady = false;
    guiActive.In(runtime) = false;
}

void UiSystem::LateFrame() {
    if (window) {
        // The layout, the pointer and the touch zones all go by the drawable size.
        int pointsW = 0, pointsH = 0, pixelsW = 0, pixelsH = 0;
        SDL_GetWindowSize(window, &pointsW, &pointsH);
        SDL_GL_GetDrawableSize(window, &pixelsW, &pixelsH);
        // A drawable of zero size would divide by zero, so the last screen size stays in force.
        // The second argument is points per pixel: 800 points across 1600 pixels gives 0.5.
        if (pixelsW > 0 && pixelsH > 0)
            Input::SetScreenSize({static_cast<float>(pixelsW), static_cast<float>(pixelsH)},
                                 {static_cast<float>(pointsW) / static_cast<float>(pixelsW),
                                  static_cast<float>(pointsH) / static_cast<float>(pixelsH)});
    }
    // A debug window under the pointer takes it; the widgets behind it are not pressed.
    const bool blocked = context && ImGui::GetIO().WantCaptureMouse;
    router.Route(UiFrame::Build(runtime, Input::ScreenSize()), blocked);
}

void UiSystem::BeginGui() {
    if (!context) return;
    ImGui::SetCurrentContext(context);
    // The backends go first because ImGui::NewFrame reads the display size and input that the SDL
    // backend supplies.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    frameOpen = true;
    // NewFrame invalidates the previous draw data, so an overlay event raised before EndGui must
    // not draw it.
    frameReady = false;
    guiActive.In(runtime) = true;
}

void UiSystem::EndGui() {
    if (!context || !frameOpen) return;
    ImGui::SetCurrentContext(context);
    // The layout is built anew instead of reusing LateFrame's, so changes made since then show in
    // this frame. It must be drawn before Render, which ends the ImGui frame.
    renderer->Draw(UiFrame::Build(runtime, Input::ScreenSize()),
                   {ImGui::GetIO().DisplayFramebufferScale.x, ImGui::GetIO().DisplayFramebufferScale.y},
                   Time::UnscaledSeconds());
    ImGui::Render();
    frameOpen = false;
    frameReady = true;
    guiActive.In(runtime) = false;
}

void UiSystem::DrawOverlay() {
    if (!context || !frameReady) return;
    ImGui::SetCurrentContext(context);
    if (ImDrawData* data = ImGui::GetDrawData()) ImGui_ImplOpenGL3_RenderDrawData(data);
    // Each finished frame is submitted once; a second overlay event before the next EndGui draws
    // nothing.
    frameReady = false;
}

}  // namespace engine
