#pragma once
// The game as a player sees it, for the rendered screen tests: a hidden window, a windowed runtime with physics,
// input, the renderer and the UI on it, and the save in memory. Everything goes in the order the game itself
// tears down: the UI lets go of the window, the systems and the runtime go, the window closes last.

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/CatalogueScenes.h"
#include "tests/support/FrameShare.h"
#include "tests/support/GlDriverPin.h"
#include "tests/support/MemoryPrefs.h"

namespace testing_support {

class WindowedGame {
public:
    WindowedGame() { render_test::PinGlDriver(); }
    WindowedGame(const WindowedGame&) = delete;
    WindowedGame& operator=(const WindowedGame&) = delete;

    ~WindowedGame() {
        if (ui_) ui_->DetachWindow();
        ui_.reset();
        renderer_.reset();
        input_.reset();
        physics_.reset();
        prefs_.reset();
        runtime_.reset();
        window_.Close();
    }

    /// Opens the window and makes the runtime and its systems; false when there is no GL context or the renderer
    /// or the UI cannot start on it.
    bool Open(int width = 1280, int height = 720) {
        if (!window_.Open(engine::WindowOptions{.width = width, .height = height, .hidden = true, .vsync = false}))
            return false;
        runtime_.emplace(engine::RuntimeOptions{.headless = false});
        prefs_ = std::make_unique<MemoryPrefs>();
        engine::Resources::SetRoot(CS_TEST_RESOURCES);
        physics_ = std::make_unique<engine::PhysicsWorld>(*runtime_);
        input_ = std::make_unique<engine::InputSystem>(*runtime_);
        input_->AttachWindow(window_.Native(), window_.OnSdlEvent);
        renderer_ = std::make_unique<engine::RenderSystem>(*runtime_, window_);
        if (!renderer_->Ready()) return false;
        renderer_->SetPresent(false);
        ui_ = std::make_unique<engine::UiSystem>(*runtime_);
        return ui_->AttachWindow(window_, *renderer_);
    }

    engine::Runtime& Runtime() { return *runtime_; }

    /// One frame as the game runs it: the window's events, then a step of the runtime.
    void Frame(float dt = 1.0f / 60.0f) {
        window_.PumpEvents();
        runtime_->Step(dt);
    }

    /// Reads back the last drawn frame and keeps it as `pngName` in the test's temp folder, to look at when a
    /// check fails.
    bool Capture(Pixels& frame, const std::string& pngName) {
        if (!window_.ReadPixels(frame.rgba, frame.width, frame.height)) return false;
        window_.SavePng(::testing::TempDir() + pngName);
        return true;
    }

private:
    CatalogueScenes scenes_;  // first made, last gone
    engine::Window window_;
    std::optional<engine::Runtime> runtime_;
    std::unique_ptr<MemoryPrefs> prefs_;
    std::unique_ptr<engine::PhysicsWorld> physics_;
    std::unique_ptr<engine::InputSystem> input_;
    std::unique_ptr<engine::RenderSystem> renderer_;
    std::unique_ptr<engine::UiSystem> ui_;
};

}  // namespace testing_support
