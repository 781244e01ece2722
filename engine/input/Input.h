#pragma once
// What the player is pressing, for game code: keys, named buttons and axes from the input map, the pointer
// (mouse, or the first finger on a touch screen), every finger, game controllers and on-screen touch zones.
//
// Frames: SDL events are applied the moment they arrive (the window pumps them between frames), so a key
// pressed before a frame reads as "went down" throughout that frame; InputSystem ends the input frame after
// the GUI pass, which clears the edges. A tap that goes down and up between two frames reads as both down
// and up (and not held) in the next one. Headless code and tests feed events with InputSimulator.
//
// Pixels: positions are in drawable pixels with the origin at the bottom left and +Y up, the convention of
// the UI canvases; ScreenSize() is the drawable size (1920 x 1080 headless until a test sets another).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Gamepad.h"
#include "engine/input/InputMap.h"
#include "engine/input/Key.h"

union SDL_Event;

namespace engine {

/// The editing keys as they come in Input::TextEdits, between the typed text: control characters, which typing
/// never produces.
namespace TextEdit {
inline constexpr char kBackspace = '\b';
inline constexpr char kDelete = '\x7f';
inline constexpr char kLeft = '\x1c';
inline constexpr char kRight = '\x1d';
inline constexpr char kHome = '\x02';  ///< Home, or Up on a one-line field
inline constexpr char kEnd = '\x05';   ///< End, or Down
inline constexpr char kSelectAll = '\x01';  ///< Ctrl+A
inline constexpr char kCopy = '\x03';       ///< Ctrl+C
inline constexpr char kCut = '\x18';        ///< Ctrl+X
}  // namespace TextEdit

enum class PointerButton { Primary = 0, Secondary = 1, Middle = 2 };
inline constexpr int kPointerButtonCount = 3;

/// A rectangle on the screen in pixels, origin bottom left, +Y up.
struct ScreenRect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
    bool Contains(Vec2 point) const { return point.x >= min.x && point.y >= min.y && point.x <= max.x && point.y <= max.y; }
};

struct TouchPoint {
    std::int64_t finger = 0;  ///< SDL's finger id, stable while the finger stays down
    Vec2 position{0.0f};      ///< pixels
};

using TouchZoneId = std::uint32_t;

class Input {
public:
    // --- Keys ---------------------------------------------------------------------------------------
    /// Held now.
    static bool GetKey(Key key);
    /// Went down this frame (key repeat does not count).
    static bool GetKeyDown(Key key);
    /// Went up this frame.
    static bool GetKeyUp(Key key);
    static bool AnyKeyDown();

    // --- Named buttons and axes of the input map ----------------------------------------------------
    /// Held: any of its keys or any connected controller's bound button. Unknown names read false and log once.
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    /// "Steer" -1..1, "Throttle", "Brake", "Handbrake" 0..1. Read during a frame, a ramping axis shows the
    /// value it reaches at the end of that frame. Unknown names read 0 and log once.
    static float GetAxis(std::string_view name);

    static const InputMap& Map();
    /// Replaces the bindings (nullptr: the built-in defaults); ramps start again from 0.
    static void SetMap(std::shared_ptr<const InputMap> map);

    // --- Pointer ------------------------------------------------------------------------------------
    /// Pixels, bottom left origin. The mouse, or the first finger while one is down.
    static Vec2 PointerPosition();
    /// False before the mouse first moved, after it left the window, and when the last finger lifted.
    static bool PointerPresent();
    static bool PointerIsTouch();
    static bool GetPointerButton(PointerButton button = PointerButton::Primary);
    static bool GetPointerButtonDown(PointerButton button = PointerButton::Primary);
    static bool GetPointerButtonUp(PointerButton button = PointerButton::Primary);
    /// Every finger on the screen, in the order they went down.
    static const std::vector<TouchPoint>& Touches();

    static Vec2 ScreenSize();
    /// The drawable size in pixels, and window points per pixel for mouse events (1 unless high-DPI).
    static void SetScreenSize(Vec2 pixels, Vec2 pointsPerPixel = {1.0f, 1.0f});

    /// UTF-8 text typed this frame.
    static const std::string& TextTyped();
    /// The typing of this frame in the order it came: the text typed (pasted text included) and one of the
    /// TextEdit codes for each press of an editing key, its key repeats included (several can come within one
    /// frame, and every one acts).
    static const std::string& TextEdits();

    // --- Game controllers ---------------------------------------------------------------------------
    static int ControllerCount();
    /// Any controller holds it.
    static bool GetPadButton(PadButton button);
    static bool GetPadButtonDown(PadButton button);
    /// The controller axis with the largest magnitude over all controllers, -1..1 (triggers 0..1), no dead zone.
    static float GetPadAxis(PadAxis axis);

    // --- On-screen touch zones ----------------------------------------------------------------------
    /// A screen area that, while a finger (or the held primary mouse button) is in it, pushes a named axis
    /// towards direction (-1 or 1), as a key bound to that axis would. The area is set by PlaceTouchZone.
    static TouchZoneId AddTouchZone(std::string axis, float direction);
    static void PlaceTouchZone(TouchZoneId zone, ScreenRect pixels);
    static void RemoveTouchZone(TouchZoneId zone);
    static bool TouchZoneHeld(TouchZoneId zone);
    /// An analog value for a named axis from an on-screen stick, wheel or the device's tilt, -1..1, held until
    /// set again (0 lets go). GetAxis gives the strongest of the keys, the controllers and this.
    static void SetScreenAxis(std::string_view axis, float value);

    // --- Claims ---------------------------------------------------------------------------------------
    /// A screen that covers the game (a full-screen ad) claims the keys and pads: while any claim is held, the
    /// reads above of keys, named buttons, axes, typing and controllers see nothing pressed, so no key reaches the
    /// screen behind it. The pointer is not claimed: the covering screen's own plate stops it. Each holder
    /// releases its own claim; claiming twice holds one.
    static void Claim(const void* holder);
    static void Release(const void* holder);
    static bool Claimed();
    /// For a claim's holder: the key or pad button went down this frame, claimed or not.
    static bool ClaimedKeyDown(Key key);
    static bool ClaimedPadButtonDown(PadButton button);

    // --- Feeding ------------------------------------------------------------------------------------
    /// Applies one SDL event: keys, mouse, fingers, controller input and removal, text, focus loss.
    /// Controllers are known by SDL's instance id; one that sends input before it was announced is added.
    static void HandleEvent(const SDL_Event& event);
    /// A controller was opened (SDL's device-added event carries a device index, not the instance id).
    static void ControllerConnected(std::int32_t instanceId);
    /// Moves the ramping axes over this frame's real seconds and clears the edges; once per frame.
    static void EndFrame(float unscaledDelta);
    /// Forgets everything pressed, every controller and zone, and restores the default map and screen.
    static void Reset();
    /// Releases every held key, button and finger (the window lost focus): they read as going up this frame.
    static void ReleaseAll();
};

}  // namespace engine
