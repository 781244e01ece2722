#include <SDL2/SDL_events.h>
#include <SDL2/SDL_touch.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputSimulator.h"
#include "engine/input/InputSystem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RuntimeFixture.h"

namespace {

using engine::Input;
using engine::InputSimulator;
using engine::Key;
using engine::PadAxis;
using engine::PadButton;
using engine::Vec2;

/// Runs a check inside the frame, where game code reads input (the edges are cleared when a frame ends).
class InFrame : public engine::Component {
public:
    std::function<void()> check;

protected:
    void OnFrame() override {
        if (check) std::exchange(check, nullptr)();
    }
};

/// A headless runtime with the input system added.
class InputTest : public testing_support::RuntimeFixture {
protected:
    InputTest() {
        probe = &Create("probe").AddComponent<InFrame>();
        runtime.Step(kFrame);
    }

    /// Steps `frames` frames and runs `check` during the last one.
    void StepThen(int frames, std::function<void()> check) {
        StepFrames(frames - 1);
        probe->check = std::move(check);
        runtime.Step(kFrame);
        ASSERT_FALSE(probe->check) << "the check did not run";
    }
    void StepThen(std::function<void()> check) { StepThen(1, std::move(check)); }

    testing_support::LogCapture log;
    engine::InputSystem system{runtime, engine::InputMap::Defaults()};
    InFrame* probe = nullptr;
};

/// Samples a reading in OnFrame and again in OnGui, so a test sees what game code sees during the frame.
class Probe : public engine::Component {
public:
    explicit Probe(std::function<std::string()> read) : read(std::move(read)) {}
    std::vector<std::string> frames;     // OnFrame readings
    std::vector<std::string> guiFrames;  // the same reading in the GUI pass

protected:
    void OnFrame() override { frames.push_back(read()); }
    void OnGui() override { guiFrames.push_back(read()); }

private:
    std::function<std::string()> read;
};

std::string KeyState(Key key) {
    std::string s;
    s += Input::GetKeyDown(key) ? 'D' : '-';
    s += Input::GetKey(key) ? 'H' : '-';
    s += Input::GetKeyUp(key) ? 'U' : '-';
    return s;
}

SDL_Event Blank(Uint32 type) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    return event;
}

TEST_F(InputTest, KeyEdgesLastExactlyTheFrameAfterTheEvent) {
    struct Case {
        const char* name;
        std::vector<std::function<void()>> beforeFrame;  // events fed before each frame
        std::vector<std::string> expected;               // down / held / up as read during each frame
    };
    const auto down = [] { InputSimulator::KeyDown(Key::P); };
    const auto up = [] { InputSimulator::KeyUp(Key::P); };
    const auto none = [] {};
    const auto repeat = [] { Input::HandleEvent(InputSimulator::KeyEvent(Key::P, true, /*repeat=*/true)); };
    const std::vector<Case> cases = {
        // pressed, held two frames, released: one frame of "down", one of "up"
        {"press hold release", {down, none, none, up, none}, {"DH-", "-H-", "-H-", "--U", "---"}},
        // down and up between two frames: both edges in the next frame, never held
        {"tap between frames", {[] { InputSimulator::KeyTap(Key::P); }, none}, {"D-U", "---"}},
        // the platform's key repeat is not a new press
        {"auto repeat", {down, repeat, repeat}, {"DH-", "-H-", "-H-"}},
        // released and pressed again between two frames: up and down in one frame, still held
        {"release and press again", {down, [&] { up(); down(); }, none}, {"DH-", "DHU", "-H-"}},
        // a release without a press (held before start-up) reports nothing
        {"stray release", {up, none}, {"---", "---"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input::Reset();
        auto& probe = Create(c.name).AddComponent<Probe>([] { return KeyState(Key::P); });
        StepFrames(1);  // the probe starts on the frame after it was added
        probe.frames.clear();
        probe.guiFrames.clear();
        for (const auto& feed : c.beforeFrame) {
            feed();
            StepFrames(1);
        }
        EXPECT_EQ(probe.frames, c.expected);
        EXPECT_EQ(probe.guiFrames, c.expected);
        engine::DestroyNow(probe.Object());
    }
}

TEST_F(InputTest, TwoKeysKeepTheirOwnEdges) {
    InputSimulator::KeyDown(Key::Left);
    runtime.Step(kFrame);
    InputSimulator::KeyDown(Key::Space);
    StepThen([] {
        EXPECT_FALSE(Input::GetKeyDown(Key::Left));
        EXPECT_TRUE(Input::GetKey(Key::Left));
        EXPECT_TRUE(Input::GetKeyDown(Key::Space));
    });
    InputSimulator::KeyUp(Key::Left);
    StepThen([] {
        EXPECT_TRUE(Input::GetKeyUp(Key::Left));
        EXPECT_FALSE(Input::GetKeyUp(Key::Space));
        EXPECT_TRUE(Input::GetKey(Key::Space));
    });
}

TEST_F(InputTest, NamedButtonsFollowAnyOfTheirKeysAndControllerButtons) {
    struct Case {
        const char* name;
        std::function<void()> press;
        std::function<void()> release;
    };
    const std::vector<Case> cases = {
        {"Escape", [] { InputSimulator::KeyDown(Key::Escape); }, [] { InputSimulator::KeyUp(Key::Escape); }},
        {"P", [] { InputSimulator::KeyDown(Key::P); }, [] { InputSimulator::KeyUp(Key::P); }},
        {"controller Start", [] { InputSimulator::PadButtonDown(3, PadButton::Start); },
         [] { InputSimulator::PadButtonUp(3, PadButton::Start); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.press();
        StepThen([] {
            EXPECT_TRUE(Input::GetButtonDown("Pause"));
            EXPECT_TRUE(Input::GetButton("Pause"));
            EXPECT_FALSE(Input::GetButtonDown("Submit"));
        });
        StepThen([] {
            EXPECT_FALSE(Input::GetButtonDown("Pause"));
            EXPECT_TRUE(Input::GetButton("Pause"));
        });
        c.release();
        StepThen([] {
            EXPECT_TRUE(Input::GetButtonUp("Pause"));
            EXPECT_FALSE(Input::GetButton("Pause"));
        });
    }

    // The second key of a held button presses it again; the keypad's Enter submits like Return.
    InputSimulator::KeyDown(Key::Escape);
    runtime.Step(kFrame);
    InputSimulator::KeyDown(Key::P);
    InputSimulator::KeyDown(Key::KeypadEnter);
    StepThen([] {
        EXPECT_TRUE(Input::GetButtonDown("Pause"));
        EXPECT_TRUE(Input::GetButtonDown("Submit"));
    });
}

TEST_F(InputTest, UnknownNamesReadAsNothingAndAreLoggedOnce) {
    InputSimulator::KeyDown(Key::Escape);
    StepThen([] {
        EXPECT_FALSE(Input::GetButtonDown("Paws"));
        EXPECT_FALSE(Input::GetButton("Paws"));
        EXPECT_EQ(Input::GetAxis("Steering"), 0.0f);
    });
    const auto warnings = engine::Log::Messages(engine::LogLevel::Warning);
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "No input button named Paws"), 1);
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "No input axis named Steering"), 1);
}

TEST_F(InputTest, KeyboardSteeringRampsSoADriftCanBeHeld) {
    // The shipped keys' ramp: towards a held side, back faster, the opposite side starting from 0.
    const engine::DigitalRamp& keys = Input::Map().FindAxis("Steer")->RampOf(engine::DigitalSource::Keys);
    ASSERT_GT(keys.sensitivity, 0.0f);
    ASSERT_GE(keys.gravity, keys.sensitivity);
    ASSERT_TRUE(keys.snap);
    const float rise = keys.sensitivity / 60.0f;
    const float fall = keys.gravity / 60.0f;
    struct Step {
        const char* what;
        std::function<void()> feed;
        int frames;
        float expected;  // Steer read during the last of those frames
    };
    const std::vector<Step> steps = {
        {"right held 6 frames", [] { InputSimulator::KeyDown(Key::Right); }, 6, 6 * rise},
        {"right held to full lock", [] {}, static_cast<int>(60.0f / keys.sensitivity) + 2, 1.0f},
        {"released for 6 frames", [] { InputSimulator::KeyUp(Key::Right); }, 6, 1.0f - 6 * fall},
        {"left pressed mid-return: starts from 0", [] { InputSimulator::KeyDown(Key::A); }, 1, -rise},
        {"both sides held: falls back", [] { InputSimulator::KeyDown(Key::D); }, 1, 0.0f},  // fall >= rise
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.feed();
        StepThen(step.frames, [&] { EXPECT_NEAR(Input::GetAxis("Steer"), step.expected, 1e-5f); });
    }
}

TEST_F(InputTest, EachDigitalSourceRampsAsItsOwnEntrySaysAndTheTriggerIsNeverShaped) {
    Input::SetScreenSize({1000.0f, 500.0f});
    Input::SetMap(engine::InputMap::FromJson(nlohmann::json::parse(R"({"axes": {"Throttle": {
        "positive": ["W"], "positivePad": ["A"], "padAxis": "RightTrigger", "deadZone": 0.05,
        "keyRamp": {"sensitivity": 6, "gravity": 3}, "touchRamp": {"sensitivity": 3, "gravity": 6}}}})")));
    const auto pedal = Input::AddTouchZone("Throttle", 1.0f);
    Input::PlaceTouchZone(pedal, {{800.0f, 0.0f}, {1000.0f, 200.0f}});
    struct Case {
        const char* source;
        std::function<void()> press, release;
        float held1, held5;  // Throttle in the first and the fifth frame held (the trigger: to its 16 bits)
        float released5;     // and five frames after letting go
    };
    const std::vector<Case> cases = {
        {"key: its own ramp", [] { InputSimulator::KeyDown(Key::W); }, [] { InputSimulator::KeyUp(Key::W); },
         0.1f, 0.5f, 0.25f},
        {"pedal on the screen: its own ramp", [] { InputSimulator::FingerDown(1, {900.0f, 100.0f}); },
         [] { InputSimulator::FingerUp(1, {900.0f, 100.0f}); }, 0.05f, 0.25f, 0.0f},
        {"controller button: the axis' own, which jumps", [] { InputSimulator::PadButtonDown(0, PadButton::A); },
         [] { InputSimulator::PadButtonUp(0, PadButton::A); }, 1.0f, 1.0f, 0.0f},
        {"trigger: its value past the dead zone at once",
         [] { InputSimulator::PadAxisMove(0, PadAxis::RightTrigger, 0.525f); },
         [] { InputSimulator::PadAxisMove(0, PadAxis::RightTrigger, 0.0f); }, 0.5f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        c.press();
        StepThen([&] { EXPECT_NEAR(Input::GetAxis("Throttle"), c.held1, 1e-4f); });
        StepThen(4, [&] { EXPECT_NEAR(Input::GetAxis("Throttle"), c.held5, 1e-4f); });
        c.release();
        StepThen(5, [&] { EXPECT_NEAR(Input::GetAxis("Throttle"), c.released5, 1e-4f); });
        StepThen(30, [] { EXPECT_EQ(Input::GetAxis("Throttle"), 0.0f); });
    }
    // Two sources at once: each keeps its own ramp and the axis reads the further.
    InputSimulator::KeyDown(Key::W);
    InputSimulator::FingerDown(1, {900.0f, 100.0f});
    StepThen(5, [] { EXPECT_NEAR(Input::GetAxis("Throttle"), 0.5f, 1e-5f); });
    InputSimulator::KeyUp(Key::W);
    StepThen(5, [] { EXPECT_NEAR(Input::GetAxis("Throttle"), 0.5f, 1e-5f); });  // the key 0.25, the pedal 0.5
}

TEST_F(InputTest, ControllerAxesPassTheirDeadZoneRescaled) {
    struct Case {
        PadAxis axis;
        float raw;
        const char* name;
        float expected;
    };
    const std::vector<Case> cases = {
        {PadAxis::LeftX, 0.10f, "Steer", 0.0f},             // inside the 0.15 dead zone
        {PadAxis::LeftX, 0.575f, "Steer", 0.5f},            // (0.575 - 0.15) / 0.85
        {PadAxis::LeftX, -1.0f, "Steer", -1.0f},            // full travel still reaches full lock
        {PadAxis::RightTrigger, 0.525f, "Throttle", 0.5f},  // 0.05 dead zone
        {PadAxis::LeftTrigger, 1.0f, "Brake", 1.0f},
        {PadAxis::LeftTrigger, 0.03f, "Brake", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.raw));
        InputSimulator::PadAxisMove(7, c.axis, c.raw);
        StepThen([&] { EXPECT_NEAR(Input::GetAxis(c.name), c.expected, 1e-3f); });
        InputSimulator::PadAxisMove(7, c.axis, 0.0f);
    }
    // The stick is immediate, and the stronger of stick and keys wins.
    InputSimulator::PadAxisMove(7, PadAxis::LeftX, 0.575f);
    InputSimulator::KeyDown(Key::Left);
    StepThen([] { EXPECT_NEAR(Input::GetAxis("Steer"), 0.5f, 1e-3f); });
    StepThen(60, [] { EXPECT_NEAR(Input::GetAxis("Steer"), -1.0f, 1e-5f); });
    EXPECT_EQ(Input::ControllerCount(), 1);

    // A controller that goes away takes its stick position with it.
    SDL_Event removed = Blank(SDL_CONTROLLERDEVICEREMOVED);
    removed.cdevice.which = 7;
    InputSimulator::KeyUp(Key::Left);
    system.HandleEvent(removed);
    StepThen(30, [] { EXPECT_EQ(Input::GetAxis("Steer"), 0.0f); });
    EXPECT_EQ(Input::ControllerCount(), 0);
}

TEST_F(InputTest, ControllerFaceButtonsDriveAndSubmit) {
    InputSimulator::PadButtonDown(1, PadButton::A);
    InputSimulator::PadButtonDown(2, PadButton::X);  // a second controller
    StepThen([] {
        EXPECT_EQ(Input::GetAxis("Throttle"), 1.0f);
        EXPECT_EQ(Input::GetAxis("Handbrake"), 1.0f);
        EXPECT_TRUE(Input::GetButtonDown("Submit"));
        EXPECT_TRUE(Input::GetButtonDown("Handbrake"));
    });
    EXPECT_EQ(Input::ControllerCount(), 2);
}

TEST_F(InputTest, MousePositionsBecomePixelsFromTheBottomLeft) {
    Input::SetScreenSize({1280.0f, 720.0f});
    SDL_Event motion = Blank(SDL_MOUSEMOTION);
    motion.motion.x = 100;
    motion.motion.y = 50;  // SDL counts from the top
    Input::HandleEvent(motion);
    EXPECT_TRUE(Input::PointerPresent());
    EXPECT_EQ(Input::PointerPosition(), (Vec2{100.0f, 670.0f}));

    // High-DPI: the drawable has twice the window's points.
    Input::SetScreenSize({2560.0f, 1440.0f}, {0.5f, 0.5f});
    Input::HandleEvent(motion);
    EXPECT_EQ(Input::PointerPosition(), (Vec2{200.0f, 1340.0f}));

    SDL_Event press = Blank(SDL_MOUSEBUTTONDOWN);
    press.button.button = SDL_BUTTON_RIGHT;
    press.button.x = 10;
    press.button.y = 20;
    Input::HandleEvent(press);
    EXPECT_TRUE(Input::GetPointerButtonDown(engine::PointerButton::Secondary));
    EXPECT_FALSE(Input::GetPointerButton(engine::PointerButton::Primary));
    EXPECT_EQ(Input::PointerPosition(), (Vec2{20.0f, 1400.0f}));

    InputSimulator::PointerLeave();
    EXPECT_FALSE(Input::PointerPresent());
}

TEST_F(InputTest, TheFirstFingerIsThePointerAndOnlyItsOwnEventsCount) {
    Input::SetScreenSize({1000.0f, 500.0f});
    InputSimulator::FingerDown(11, {100.0f, 100.0f});
    // SDL's mouse copy of the same touch must not press twice or move the pointer.
    SDL_Event copy = Blank(SDL_MOUSEBUTTONDOWN);
    copy.button.which = SDL_TOUCH_MOUSEID;
    copy.button.button = SDL_BUTTON_LEFT;
    copy.button.x = 900;
    Input::HandleEvent(copy);
    StepThen([] {
        EXPECT_TRUE(Input::PointerIsTouch());
        EXPECT_TRUE(Input::GetPointerButtonDown());
        EXPECT_NEAR(Input::PointerPosition().x, 100.0f, 0.01f);
    });

    InputSimulator::FingerDown(12, {800.0f, 100.0f});  // a second finger leaves the pointer alone
    InputSimulator::FingerMove(11, {150.0f, 120.0f});
    StepThen([] {
        EXPECT_EQ(Input::Touches().size(), 2u);
        EXPECT_NEAR(Input::PointerPosition().x, 150.0f, 0.01f);
        EXPECT_NEAR(Input::PointerPosition().y, 120.0f, 0.01f);
        EXPECT_FALSE(Input::GetPointerButtonDown());
    });

    InputSimulator::FingerUp(11, {150.0f, 120.0f});
    StepThen([] {
        EXPECT_TRUE(Input::GetPointerButtonUp());
        EXPECT_FALSE(Input::PointerPresent());
        EXPECT_EQ(Input::Touches().size(), 1u);
    });
}

TEST_F(InputTest, TouchZonesPushTheirAxesWhileAFingerIsIn) {
    Input::SetScreenSize({1000.0f, 500.0f});
    const auto left = Input::AddTouchZone("Steer", -1.0f);
    const auto gas = Input::AddTouchZone("Throttle", 1.0f);
    Input::PlaceTouchZone(left, {{0.0f, 0.0f}, {200.0f, 200.0f}});
    Input::PlaceTouchZone(gas, {{800.0f, 0.0f}, {1000.0f, 200.0f}});

    InputSimulator::FingerDown(1, {100.0f, 100.0f});
    InputSimulator::FingerDown(2, {900.0f, 50.0f});
    const float rise = Input::Map().FindAxis("Steer")->RampOf(engine::DigitalSource::TouchZones).sensitivity;
    StepThen(6, [&] {
        EXPECT_NEAR(Input::GetAxis("Steer"), -6 * rise / 60.0f, 1e-5f);  // ramps as the map says for the pads
        EXPECT_EQ(Input::GetAxis("Throttle"), 1.0f);
    });

    InputSimulator::FingerMove(2, {500.0f, 50.0f});  // slid off the pedal
    StepThen([] { EXPECT_LT(Input::GetAxis("Throttle"), 1.0f); });
    StepThen(20, [] { EXPECT_EQ(Input::GetAxis("Throttle"), 0.0f); });
    InputSimulator::FingerUp(1, {100.0f, 100.0f});
    InputSimulator::FingerUp(2, {500.0f, 50.0f});

    // On a desktop the held mouse button works the same zones.
    InputSimulator::PointerDown({900.0f, 100.0f});
    StepThen(6, [] { EXPECT_EQ(Input::GetAxis("Throttle"), 1.0f); });
    Input::RemoveTouchZone(gas);
    StepThen(20, [] { EXPECT_EQ(Input::GetAxis("Throttle"), 0.0f); });
}

TEST_F(InputTest, LosingFocusLetsGoOfEverythingHeld) {
    InputSimulator::KeyDown(Key::Up);
    InputSimulator::PointerDown({10.0f, 10.0f});
    InputSimulator::PadButtonDown(0, PadButton::Start);
    runtime.Step(kFrame);
    SDL_Event lost = Blank(SDL_WINDOWEVENT);
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Input::HandleEvent(lost);
    StepThen([] {
        EXPECT_TRUE(Input::GetKeyUp(Key::Up));
        EXPECT_FALSE(Input::GetKey(Key::Up));
        EXPECT_TRUE(Input::GetPointerButtonUp());
        EXPECT_TRUE(Input::GetButtonUp("Pause"));
    });
    StepThen(20, [] { EXPECT_EQ(Input::GetAxis("Throttle"), 0.0f); });  // let go: the key's ramp falls back
}

TEST_F(InputTest, TypedTextIsThereForOneFrame) {
    InputSimulator::TypeText("h\xC3\xA9");
    InputSimulator::TypeText("!");
    StepThen([] { EXPECT_EQ(Input::TextTyped(), "h\xC3\xA9!"); });
    StepThen([] { EXPECT_EQ(Input::TextTyped(), ""); });
}

}  // namespace
