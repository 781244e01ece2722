/*
 * Opens real hidden windows to check the context they get, the row order of ReadPixels, and the
 * rule that one window at a time may be open. Window::Current follows that window: it is set by
 * Open, kept when a second Open is refused, and null after Close.
 */
#include "engine/render/Window.h"

#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <vector>

#include "engine/core/Log.h"
#include "tests/support/GlDriverPin.h"
#include "tests/support/LogCapture.h"
#include "tests/support/XvfbDisplay.h"

namespace {

using engine::Window;
using engine::WindowOptions;

TEST(Window, HiddenWindowOpensCoreContextAndReadsBackClearColour) {
    if (!testing_support::XvfbDisplay::Ensure()) GTEST_SKIP() << "no X display and no Xvfb";
    render_test::PinGlDriver();
    testing_support::LogCapture log;
    Window window;
    WindowOptions options;
    options.hidden = true;
    options.width = 320;
    options.height = 200;
    options.vsync = false;
    ASSERT_TRUE(window.Open(options));
    EXPECT_EQ(Window::Current(), &window);
    // epoxy gives the version as ten times the major number plus the minor, so 33 means OpenGL
    // 3.3.
    EXPECT_GE(epoxy_gl_version(), 33);
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    // Puts the driver in the test output, so a result can be matched to the renderer that gave it.
    std::printf("GL_RENDERER: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    const engine::Vec2 size = window.DrawableSize();
    EXPECT_EQ(size.x, 320.0f);
    EXPECT_EQ(size.y, 200.0f);

    // Top half red, bottom half blue: the read-back must come out top row first.
    glViewport(0, 0, 320, 200);
    // The whole window is cleared to blue, then the scissor limits the red clear to y 100 to 199.
    // OpenGL counts y from the bottom, so that is the top half.
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 100, 320, 100);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    std::vector<std::uint8_t> rgba;
    int w = 0;
    int h = 0;
    // The read comes before SwapBuffers, which would leave the back buffer undefined.
    ASSERT_TRUE(window.ReadPixels(rgba, w, h));
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 200);
    const auto at = [&](int x, int y) { return rgba.data() + (static_cast<std::size_t>(y) * 320 + x) * 4; };
    // Row 10 is red only if the rows were flipped on reading; in OpenGL's own order it would be
    // blue, and row 190 red.
    EXPECT_EQ(at(10, 10)[0], 255);
    EXPECT_EQ(at(10, 10)[2], 0);
    EXPECT_EQ(at(10, 190)[0], 0);
    EXPECT_EQ(at(10, 190)[2], 255);

    window.PumpEvents();
    window.SwapBuffers();
    window.Close();
    EXPECT_EQ(Window::Current(), nullptr);
}

TEST(Window, SecondWindowIsRefusedWhileOneIsOpen) {
    if (!testing_support::XvfbDisplay::Ensure()) GTEST_SKIP() << "no X display and no Xvfb";
    render_test::PinGlDriver();
    testing_support::LogCapture log;
    WindowOptions options;
    options.hidden = true;
    Window first;
    ASSERT_TRUE(first.Open(options));
    Window second;
    // The refusal must also leave the first window current, as the last check shows.
    EXPECT_FALSE(second.Open(options));
    EXPECT_TRUE(engine::Log::Contains("Another window is already open"));
    EXPECT_EQ(Window::Current(), &first);
}

}  // namespace
