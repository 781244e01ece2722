/*
 * A test adds objects to the active scene through the Add helpers, calls Step to run one frame,
 * and checks single pixels or small averages of the Frame it gets back. SetUp opens the window,
 * then makes the runtime, then the render system that is built from both; TearDown goes the
 * opposite way. Log messages are captured for the whole test, and TearDown fails the test on a
 * logged error that starts with "OpenGL error", even when its pixels were right.
 */
#pragma once
// Fixture for rendered tests: a hidden 320x180 window (on a private Xvfb when no display is set), a windowed
// runtime with a RenderSystem that does not swap, and helpers that step a frame and read its pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsQuality.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PngWriter.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "tests/support/GlDriverPin.h"
#include "tests/support/LogCapture.h"
#include "tests/support/XvfbDisplay.h"

namespace render_test {

// Channels run from 0 to 255 but are held as int, so adding or subtracting them cannot wrap: white
// has a Sum of 765.
struct Pixel {
    int r = 0, g = 0, b = 0;
    int Sum() const { return r + g + b; }
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

// GoogleTest uses this to print colours when a comparison fails. It finds the operator through the
// namespace of Pixel, so the two must stay together.
inline std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

// Rows are packed without padding, top row first, four bytes to a pixel. At leaves the alpha byte
// out.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    /// x from the left, y from the top.
    Pixel At(int x, int y) const {
        // In a frame 320 wide, At(10, 2) starts at byte (2 * 320 + 10) * 4 = 2600. The caller must
        // keep x and y inside the frame.
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4];
        return {p[0], p[1], p[2]};
    }
    /// The mean colour of a small square around (x, y), steadier than one pixel.
    Pixel Around(int x, int y, int radius = 2) const {
        int r = 0, g = 0, b = 0, n = 0;
        for (int j = y - radius; j <= y + radius; ++j)
            for (int i = x - radius; i <= x + radius; ++i) {
                // Points outside the frame are left out instead of counting as black, so an edge
                // does not darken the mean: Around(0, 0) with radius 2 averages 9 pixels, not 25.
                if (i < 0 || j < 0 || i >= width || j >= height) continue;
                const Pixel p = At(i, j);
                r += p.r;
                g += p.g;
                b += p.b;
                ++n;
            }
        // The division rounds down. A square wholly outside the frame has n = 0 and gives black.
        return n ? Pixel{r / n, g / n, b / n} : Pixel{};
    }
};

class RenderTestScene : public ::testing::Test {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 180;

    // A skip or a failed ASSERT returns from here at once, and GoogleTest still calls TearDown, so
    // render and runtime may be null there.
    void SetUp() override {
        // A machine that cannot show a window skips the test, while a display without a usable
        // context fails it further down.
        if (!testing_support::XvfbDisplay::Ensure()) GTEST_SKIP() << "no X display and no Xvfb";
        PinGlDriver();
        engine::WindowOptions options;
        options.title = "render test";
        options.hidden = true;
        options.width = kWidth;
        options.height = kHeight;
        options.vsync = false;
        options.resizable = false;
        ASSERT_TRUE(window.Open(options)) << "a display is there but no OpenGL 3.3 core context";
        runtime = std::make_unique<engine::Runtime>(engine::RuntimeOptions{.headless = false});
        render = std::make_unique<engine::RenderSystem>(*runtime, window);
        ASSERT_TRUE(render->Ready());
        // OpenGL leaves the back buffer undefined after a swap, so the drawn frame has to stay
        // unswapped for Step to read it.
        render->SetPresent(false);
    }

    void TearDown() override {
        // rfind with position 0 can match only at the start of the line, so it returns 0 just for
        // lines with this prefix. Other logged errors do not fail the test here.
        for (const std::string& line : engine::Log::Messages(engine::LogLevel::Error))
            EXPECT_NE(line.rfind("OpenGL error", 0), 0u) << line;
        // The render system goes while the runtime and window it was built from still exist, and
        // while there is still a context in which to delete GL objects.
        render.reset();
        runtime.reset();
        window.Close();
    }

    /// Writes the frame as <name>.png into the folder named by CS_RENDER_TEST_OUTPUT, when it is set, so
    /// a failing case can be looked at.
    static void Save(const Frame& frame, const std::string& name) {
        const char* folder = std::getenv("CS_RENDER_TEST_OUTPUT");
        // An empty value counts as unset; otherwise the path would become "/name.png", at the root
        // of the file system.
        if (folder == nullptr || folder[0] == '\0') return;
        engine::PngWriter::Write(std::string(folder) + "/" + name + ".png", frame.rgba.data(), frame.width, frame.height);
    }

    engine::SceneObject& Create(const std::string& name) { return runtime->ActiveScene().CreateObject(name); }

    /// Steps one frame (which draws it) and reads it back.
    Frame Step() {
        // A fixed step makes the simulated time the same on a slow machine as on a fast one.
        runtime->Step(1.0f / 60.0f);
        Frame frame;
        // EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_TRUE(window.ReadPixels(frame.rgba, frame.width, frame.height));
        return frame;
    }

    engine::Camera& AddCamera(engine::Vec3 position, engine::Vec3 eulerDegrees, float farClip = 1000.0f) {
        engine::SceneObject& object = Create("Camera");
        object.SetPosition(position);
        object.SetRotation(engine::RotationFromEulerDegrees(eulerDegrees));
        engine::Camera& camera = object.AddComponent<engine::Camera>();
        camera.farClip = farClip;
        return camera;
    }

    // A directional light shines the same way everywhere, so only the rotation is set.
    engine::Light& AddSun(engine::Vec3 eulerDegrees, float intensity = 1.0f) {
        engine::SceneObject& object = Create("Sun");
        object.SetRotation(engine::RotationFromEulerDegrees(eulerDegrees));
        engine::Light& light = object.AddComponent<engine::Light>();
        light.type = engine::LightType::Directional;
        light.intensity = intensity;
        return light;
    }

    // The size is given as half extents: 0.5 on each axis makes a cube one unit wide, centred on
    // the position.
    engine::MeshRenderer& AddBox(engine::Vec3 position, engine::Vec3 half, engine::Color color) {
        engine::SceneObject& object = Create("Box");
        object.SetPosition(position);
        return object.AddComponent<engine::MeshRenderer>(engine::MeshBuilder::Box(half, color));
    }

    engine::MeshRenderer& AddRoad(engine::Color color = {0.4f, 0.4f, 0.4f, 1.0f}) {
        engine::SceneObject& object = Create("Road");
        return object.AddComponent<engine::MeshRenderer>(engine::MeshBuilder::Plane({6.0f, 60.0f}, color));
    }

    engine::RenderSettings& AddSettings() { return Create("Render Settings").AddComponent<engine::RenderSettings>(); }

    // Members are destroyed in reverse order, so the render system goes before the runtime and
    // window, and the log capture outlives them all. Keep this order for tests that end without a
    // full TearDown.
    testing_support::LogCapture log;
    engine::Window window;
    std::unique_ptr<engine::Runtime> runtime;
    std::unique_ptr<engine::RenderSystem> render;
};

}  // namespace render_test
