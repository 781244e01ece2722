#include <dlfcn.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/RuntimeSystem.h"
#include "engine/core/SceneObject.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiSystem.h"
#include <imgui.h>

#include "tests/support/LogCapture.h"
#include "tests/support/XvfbDisplay.h"

namespace {

using engine::Vec2;

/// Stands in for the scene renderer: clears to black, then raises the overlay event as it would.
class ClearThenOverlay : public engine::RuntimeSystem {
public:
    ClearThenOverlay(engine::Runtime& runtime, Vec2 size) : RuntimeSystem(runtime), size(size) {}
    void Render() override {
        glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ++frames;
        onDrawOverlay.Raise();
    }
    engine::Event<> onDrawOverlay;
    int frames = 0;

private:
    Vec2 size;
};

/// Mesa unloads its GL driver when the window closes; LeakSanitizer then reports what the driver still held
/// as leaks, because the unmapped library no longer points at it. Keeping the driver mapped for the rest of
/// the process leaves only real leaks to report.
void KeepGlDriversLoaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            if (std::string_view(info->dlpi_name).ends_with("_dri.so"))
                static_cast<std::vector<std::string>*>(found)->push_back(info->dlpi_name);
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers) dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

struct Rgba {
    int r, g, b;
};

/// A hidden 640 x 360 window: the 1920 x 1080 canvas is drawn at a third of its size.
class UiRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing_support::XvfbDisplay::Ensure()) GTEST_SKIP() << "no X display and no Xvfb";
        engine::WindowOptions options;
        options.hidden = true;
        options.width = 640;
        options.height = 360;
        options.vsync = false;
        options.resizable = false;
        ASSERT_TRUE(window.Open(options));
        KeepGlDriversLoaded();
        runtime = std::make_unique<engine::Runtime>(engine::RuntimeOptions{.headless = false});
        input = std::make_unique<engine::InputSystem>(*runtime, engine::InputMap::Defaults());
        input->AttachWindow(window.Native(), window.OnSdlEvent);
        ui = std::make_unique<engine::UiSystem>(*runtime);
        renderer = std::make_unique<ClearThenOverlay>(*runtime, window.DrawableSize());
        ASSERT_TRUE(ui->AttachWindow(window.Native(), window.GlContext(), window.OnSdlEvent, renderer->onDrawOverlay));
    }
    void TearDown() override {
        ui.reset();  // ImGui goes before the window's GL context
        input.reset();
        runtime.reset();
        window.Close();
    }

    engine::SceneObject& Widget(engine::SceneObject& parent, const char* name, Vec2 position, Vec2 size) {
        auto& object = parent.CreateChild(name);
        object.AddComponent<engine::RectLayout>().Place({0.0f, 0.0f}, position, size, {0.0f, 0.0f});
        return object;
    }

    void Frame() {
        window.PumpEvents();
        runtime->Step(1.0f / 60.0f);
        ASSERT_TRUE(window.ReadPixels(pixels, width, height));
    }

    /// (x, y) in pixels from the top left, as the read-back comes.
    Rgba At(int x, int y) const {
        const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
        return {p[0], p[1], p[2]};
    }
    int CountWhite(int x0, int y0, int x1, int y1) const {
        int white = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (const Rgba c = At(x, y); c.r > 240 && c.g > 240 && c.b > 240) ++white;
        return white;
    }

    testing_support::LogCapture log;
    engine::Window window;
    std::unique_ptr<engine::Runtime> runtime;
    std::unique_ptr<engine::InputSystem> input;
    std::unique_ptr<engine::UiSystem> ui;
    std::unique_ptr<ClearThenOverlay> renderer;
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
};

TEST_F(UiRenderTest, ShapesFillsAndTextLandWhereTheLayoutPutsThem) {
    auto& hud = runtime->ActiveScene().CreateObject("hud");
    hud.AddComponent<engine::Canvas>();
    // Canvas units are three pixels; canvas y counts up from the bottom, the read-back down from the top.
    auto& red = Widget(hud, "red", {150.0f, 540.0f}, {300.0f, 300.0f});  // pixels x 50..150, rows 80..180
    red.AddComponent<engine::Image>().color = {1.0f, 0.0f, 0.0f, 1.0f};
    auto& half = Widget(hud, "half", {750.0f, 540.0f}, {300.0f, 300.0f});  // x 250..350, rows 80..180
    auto& halfImage = half.AddComponent<engine::Image>();
    halfImage.color = {0.0f, 1.0f, 0.0f, 1.0f};
    halfImage.fillMethod = engine::FillMethod::Radial360;
    halfImage.SetFillAmount(0.5f);
    auto& quarter = Widget(hud, "quarter", {750.0f, 90.0f}, {300.0f, 300.0f});  // x 250..350, rows 230..330
    auto& quarterImage = quarter.AddComponent<engine::Image>();
    quarterImage.color = {0.0f, 0.0f, 1.0f, 1.0f};
    quarterImage.shape = engine::ImageShape::Circle;
    quarterImage.fillMethod = engine::FillMethod::Radial360;
    quarterImage.SetFillAmount(0.25f);
    auto& bar = Widget(hud, "bar", {1350.0f, 900.0f}, {300.0f, 120.0f});  // x 450..550, rows 20..60
    auto& barImage = bar.AddComponent<engine::Image>();
    barImage.color = {1.0f, 0.0f, 1.0f, 1.0f};
    barImage.fillMethod = engine::FillMethod::Horizontal;
    barImage.SetFillAmount(0.3f);  // x 450..480
    auto& label = Widget(hud, "label", {1200.0f, 450.0f}, {600.0f, 300.0f});  // x 400..600, rows 120..220
    auto& text = label.AddComponent<engine::TextLabel>();
    text.text = "88";
    text.fontSize = 240.0f;  // 80 pixels
    text.color = {1.0f, 1.0f, 1.0f, 1.0f};

    for (int i = 0; i < 3; ++i) Frame();  // ImGui lays out new windows on their first frame
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 360);
    EXPECT_EQ(renderer->frames, 3);

    struct Probe {
        const char* where;
        int x, y;
        Rgba expected;
    };
    const Probe probes[] = {
        {"red square", 100, 130, {255, 0, 0}},
        {"red square's corner", 52, 82, {255, 0, 0}},
        {"left of the red square", 45, 130, {0, 0, 0}},
        // Half a turn clockwise from the top is the right half.
        {"half fill, top right", 330, 100, {0, 255, 0}},
        {"half fill, bottom right", 330, 160, {0, 255, 0}},
        {"half fill, top left", 270, 100, {0, 0, 0}},
        {"half fill, bottom left", 270, 160, {0, 0, 0}},
        // A quarter turn of the circle is its top right quadrant only.
        {"quarter fill, top right", 320, 260, {0, 0, 255}},
        {"quarter fill, bottom right", 320, 300, {0, 0, 0}},
        {"quarter fill, top left", 280, 260, {0, 0, 0}},
        // A bar fills from its left edge.
        {"bar, inside its fill", 465, 40, {255, 0, 255}},
        {"bar, past its fill", 520, 40, {0, 0, 0}},
        {"background", 600, 20, {0, 0, 0}},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.where);
        const Rgba c = At(p.x, p.y);
        EXPECT_NEAR(c.r, p.expected.r, 8);
        EXPECT_NEAR(c.g, p.expected.g, 8);
        EXPECT_NEAR(c.b, p.expected.b, 8);
    }
    // Two 80-pixel digits, centred in the label's box, and nothing white outside it.
    const int inLabel = CountWhite(400, 120, 600, 220);
    EXPECT_GT(inLabel, 1000);
    EXPECT_EQ(CountWhite(0, 0, 640, 360), inLabel);
    EXPECT_EQ(CountWhite(400, 120, 450, 220), 0);  // centred: the left quarter of the box stays empty
    EXPECT_EQ(CountWhite(550, 120, 600, 220), 0);

    // Hiding an object takes it off the screen on the next frame.
    red.SetActive(false);
    Frame();
    const Rgba gone = At(100, 130);
    EXPECT_EQ(gone.r, 0);
}

TEST_F(UiRenderTest, CanvasesStackBySortOrderAndAButtonShowsItsStateColour) {
    auto& top = runtime->ActiveScene().CreateObject("top");
    top.AddComponent<engine::Canvas>().sortOrder = 10;
    Widget(top, "blue", {0.0f, 0.0f}, {600.0f, 600.0f}).AddComponent<engine::Image>().color = {0.0f, 0.0f, 1.0f, 1.0f};
    auto& bottom = runtime->ActiveScene().CreateObject("bottom");
    bottom.AddComponent<engine::Canvas>().sortOrder = 0;  // created later but sorted below
    Widget(bottom, "red", {0.0f, 0.0f}, {900.0f, 900.0f}).AddComponent<engine::Image>().color = {1.0f, 0.0f, 0.0f, 1.0f};
    auto& buttonObject = Widget(bottom, "button", {1200.0f, 600.0f}, {300.0f, 150.0f});  // x 400..500, rows 110..160
    auto& button = buttonObject.AddComponent<engine::Button>();
    button.colors.normal = {0.0f, 1.0f, 0.0f, 1.0f};
    button.colors.disabled = {1.0f, 1.0f, 0.0f, 1.0f};

    for (int i = 0; i < 3; ++i) Frame();
    const Rgba overlap = At(100, 300);  // inside both squares
    EXPECT_EQ(overlap.b, 255);
    EXPECT_EQ(overlap.r, 0);
    const Rgba redOnly = At(250, 100);  // canvas (750, 780): only the lower canvas covers it
    EXPECT_EQ(redOnly.r, 255);
    EXPECT_EQ(At(450, 135).g, 255);
    button.interactable = false;
    Frame();
    const Rgba disabled = At(450, 135);
    EXPECT_EQ(disabled.r, 255);
    EXPECT_EQ(disabled.g, 255);
    EXPECT_EQ(disabled.b, 0);
}

/// A debug panel drawn with ImGui calls from OnGui, as development tools do.
class DebugPanel : public engine::Component {
public:
    int drawn = 0;

protected:
    void OnGui() override {
        if (!engine::UiSystem::GuiActive()) return;
        ImGui::SetNextWindowPos(ImVec2(20.0f, 20.0f));
        ImGui::SetNextWindowSize(ImVec2(200.0f, 100.0f));
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(1.0f, 0.0f, 1.0f, 1.0f));
        ImGui::Begin("Debug", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::Text("frame %d", ++drawn);
        ImGui::End();
        ImGui::PopStyleColor();
    }
};

TEST_F(UiRenderTest, ComponentsDrawImmediateModeWindowsOverTheCanvases) {
    auto& hud = runtime->ActiveScene().CreateObject("hud");
    hud.AddComponent<engine::Canvas>().sortOrder = 100;  // however high, a canvas stays behind debug windows
    Widget(hud, "red", {0.0f, 0.0f}, {1920.0f, 1080.0f}).AddComponent<engine::Image>().color = {1.0f, 0.0f, 0.0f, 1.0f};
    auto& panel = hud.AddComponent<DebugPanel>();
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(panel.drawn, 3);
    const Rgba inPanel = At(30, 110);  // bottom of the panel, below its line of text
    EXPECT_EQ(inPanel.r, 255);
    EXPECT_EQ(inPanel.g, 0);
    EXPECT_EQ(inPanel.b, 255);
    const Rgba outside = At(300, 200);
    EXPECT_EQ(outside.r, 255);
    EXPECT_EQ(outside.b, 0);
}

TEST(UiSystemHeadless, OnGuiRunsWithoutAnImGuiContext) {
    testing_support::LogCapture log;
    engine::Runtime runtime;
    engine::UiSystem ui(runtime);
    auto& panel = runtime.ActiveScene().CreateObject("debug").AddComponent<DebugPanel>();
    runtime.Step(1.0f / 60.0f);
    EXPECT_FALSE(ui.HasWindow());
    EXPECT_FALSE(engine::UiSystem::GuiActive());
    EXPECT_EQ(panel.drawn, 0);
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
}

/// The real scene renderer with the UI on its overlay: the canvas lands on top of the drawn frame.
TEST(UiOverScene, TheCanvasIsDrawnOverTheRenderedScene) {
    if (!testing_support::XvfbDisplay::Ensure()) GTEST_SKIP() << "no X display and no Xvfb";
    testing_support::LogCapture log;
    engine::Window window;
    engine::WindowOptions options;
    options.hidden = true;
    options.width = 320;
    options.height = 180;
    options.vsync = false;
    ASSERT_TRUE(window.Open(options));
    KeepGlDriversLoaded();
    {
        engine::Runtime runtime(engine::RuntimeOptions{.headless = false});
        engine::InputSystem input(runtime, engine::InputMap::Defaults());
        input.AttachWindow(window.Native(), window.OnSdlEvent);
        engine::RenderSystem renderer(runtime, window);
        ASSERT_TRUE(renderer.Ready());
        renderer.SetPresent(false);
        engine::UiSystem ui(runtime);
        ASSERT_TRUE(ui.AttachWindow(window, renderer));

        auto& hud = runtime.ActiveScene().CreateObject("hud");
        hud.AddComponent<engine::Canvas>();
        auto& badge = hud.CreateChild("badge");
        badge.AddComponent<engine::RectLayout>().Place({0.5f, 0.5f}, {0.0f, 0.0f}, {300.0f, 300.0f});
        badge.AddComponent<engine::Image>().color = {1.0f, 0.0f, 1.0f, 1.0f};
        for (int i = 0; i < 3; ++i) {
            window.PumpEvents();
            runtime.Step(1.0f / 60.0f);
        }
        std::vector<std::uint8_t> rgba;
        int w = 0, h = 0;
        ASSERT_TRUE(window.ReadPixels(rgba, w, h));
        const std::uint8_t* centre = rgba.data() + (static_cast<std::size_t>(h / 2) * static_cast<std::size_t>(w) + w / 2) * 4;
        EXPECT_EQ(centre[0], 255);
        EXPECT_EQ(centre[1], 0);
        EXPECT_EQ(centre[2], 255);
        const std::uint8_t* corner = rgba.data() + 4 * 4;  // the scene's sky or clear colour, not the badge
        EXPECT_FALSE(corner[0] == 255 && corner[1] == 0 && corner[2] == 255);

    }
    window.Close();
}

}  // namespace
