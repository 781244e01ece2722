/*
 * Collects SDL events into per-runtime input state and answers the game's questions about keys,
 * named buttons and axes, the pointer, touches and controllers. HandleEvent records what is held
 * and, separately, what went down or up since the last EndFrame; the getters read that record
 * without changing the held or pressed state. The order within a frame is therefore events first,
 * then game code, then EndFrame, which advances the digital axis ramps and drops the one-frame
 * presses, releases and text. A claim silences the ordinary key, button, pad, axis and text
 * getters, while events go on being recorded and the pointer stays readable.
 */
#include "engine/input/Input.h"

#include <SDL2/SDL_clipboard.h>
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_touch.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <map>
#include <set>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/core/RuntimeLocal.h"
#include "engine/core/Time.h"
#include "engine/input/NameMatch.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "input";
constexpr Vec2 kHeadlessScreen{1920.0f, 1080.0f};

// One pad, found by its SDL instance id. The held bits last until release; down and up mark
// changes and are wiped by EndFrame.
struct ControllerState {
    std::int32_t id = 0;
    std::array<float, kPadAxisCount> axes{};
    std::bitset<kPadButtonCount> held, down, up;
};

// A screen area that pushes a named axis one way while touched. Its rect is compared with touch
// positions, so it uses the same pixels with y counted from the bottom. Until it is placed it
// cannot be held.
struct TouchZone {
    TouchZoneId id = 0;
    std::string axis;
    float direction = 1.0f;
    ScreenRect rect;
    bool placed = false;
};

using SourceValues = std::array<float, kDigitalSourceCount>;

struct State {
    std::unordered_set<std::int32_t> keysHeld, keysDown, keysUp;

    Vec2 pointer{0.0f};
    bool pointerPresent = false;
    bool pointerFromFinger = false;
    std::int64_t pointerFinger = 0;
    // A press and release between two EndFrame calls leave held false but both down and up true,
    // so a quick tap is still seen.
    std::array<bool, kPointerButtonCount> buttonsHeld{}, buttonsDown{}, buttonsUp{};
    std::vector<TouchPoint> touches;

    Vec2 screen = kHeadlessScreen;
    Vec2 pointsPerPixel{1.0f, 1.0f};
    std::string text;
    // Kept apart from text because the order of typing and editing matters: typing "ab", then
    // Backspace, then "c" must be replayed in that sequence to give "ac".
    std::string edits;  // text and '\b' for each Backspace press or repeat, in order

    std::vector<ControllerState> controllers;
    std::vector<TouchZone> zones;
    TouchZoneId nextZone = 1;
    std::map<std::string, float, std::less<>> screenAxes;  // analog values from on-screen controls and tilt

    // Must stay declared before ramps, whose initializer reads the size of this map.
    std::shared_ptr<const InputMap> map = InputMap::Defaults();
    // The digital value of each map axis, one per source.
    std::vector<SourceValues> ramps = std::vector<SourceValues>(map->axes.size(), SourceValues{});
    // Whole warning lines already logged, so a name asked for on every frame is reported once.
    std::set<std::string, std::less<>> warned;
    std::set<const void*> claims;  // the holders of a claim on the keys and pads
};

// Each runtime reads its own keys, pointer and pads (a test may run a server and two clients in one process).
RuntimeLocal<State> state;

// Looks up the current runtime's state on every call, so there must be a current runtime. A
// reference taken from it stays with that runtime even if another becomes current.
State& S() { return *state; }

bool Claimed() { return !S().claims.empty(); }

// The kind of binding is part of the stored line, so the same unknown name asked for as a button
// and as an axis gives two warnings.
void WarnOnce(std::string_view what, std::string_view name) {
    std::string line = "No input " + std::string(what) + " named " + std::string(name);
    if (S().warned.insert(line).second) Log::Warning(kTag, line);
}

// The sets hold SDL key codes as HandleKey receives them, so a Key is matched by its integer
// value.
bool Contains(const std::unordered_set<std::int32_t>& set, Key key) { return set.contains(static_cast<std::int32_t>(key)); }

// The index must agree with the values of PointerButton, which the getters cast straight to an
// index. Other mouse buttons give -1 and are ignored by the caller.
int PointerIndex(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

// SDL reports the mouse in window points from the top left; the game uses pixels from the bottom
// left. With 0.5 points per pixel and a screen 1440 pixels high, y = 100 points is 200 pixels from
// the top, which gives 1440 - 200 = 1240.
Vec2 FromWindowPoints(float x, float y) {
    const State& s = S();
    return {x / s.pointsPerPixel.x, s.screen.y - y / s.pointsPerPixel.y};
}

// Finger events come as fractions of the window with y down. On a 1920x1080 screen, (0.25, 0.25)
// becomes (480, 810).
Vec2 FromNormalized(float x, float y) { return {x * S().screen.x, (1.0f - y) * S().screen.y}; }

// Finds the pad or adds an empty one, so events work even for a pad that was not announced through
// ControllerConnected. The reference points into a vector, so adding or removing a pad can
// invalidate it.
ControllerState& Controller(std::int32_t id) {
    auto& list = S().controllers;
    for (ControllerState& c : list)
        if (c.id == id) return c;
    ControllerState added;
    added.id = id;
    list.push_back(added);
    return list.back();
}

// Marks a press as new only if the button was up, so a repeated down event does not count as a
// second click.
void PressPointer(int index) {
    State& s = S();
    if (!s.buttonsHeld[index]) s.buttonsDown[index] = true;
    s.buttonsHeld[index] = true;
}

// Does nothing visible for a button that is not held, which lets ReleaseAll call it for every
// button.
void ReleasePointer(int index) {
    State& s = S();
    if (s.buttonsHeld[index]) s.buttonsUp[index] = true;
    s.buttonsHeld[index] = false;
}

// Feeds two separate records: the editing sequence for text fields, and the held, down and up sets
// for the getters.
void HandleKey(const SDL_KeyboardEvent& key) {
    State& s = S();
    const std::int32_t code = key.keysym.sym;
    if (key.type == SDL_KEYDOWN) {
        // Ctrl, or the GUI key (Command on a Mac), turns A, C, X and V into editing commands.
        // Without it these letters add nothing here and arrive as SDL_TEXTINPUT instead.
        const bool command = (key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
        switch (code) {
            case SDLK_BACKSPACE: s.edits += TextEdit::kBackspace; break;
            case SDLK_DELETE: s.edits += TextEdit::kDelete; break;
            case SDLK_LEFT: s.edits += TextEdit::kLeft; break;
            case SDLK_RIGHT: s.edits += TextEdit::kRight; break;
            case SDLK_HOME:
            case SDLK_UP: s.edits += TextEdit::kHome; break;
            case SDLK_END:
            case SDLK_DOWN: s.edits += TextEdit::kEnd; break;
            case SDLK_a: if (command) s.edits += TextEdit::kSelectAll; break;
            case SDLK_c: if (command) s.edits += TextEdit::kCopy; break;
            case SDLK_x: if (command) s.edits += TextEdit::kCut; break;
            case SDLK_v:
                // SDL hands over a copy of the clipboard text, which has to be given back with
                // SDL_free. The cast to unsigned char matters: where char is signed, the bytes of
                // a multi-byte UTF-8 character would be negative and be dropped together with the
                // control characters.
                if (command && SDL_HasClipboardText()) {
                    char* pasted = SDL_GetClipboardText();
                    // One line: a pasted line break would end nothing in a one-line field.
                    for (const char* c = pasted; c && *c; ++c)
                        if (static_cast<unsigned char>(*c) >= 0x20) s.edits += *c;
                    SDL_free(pasted);
                }
                break;
            default: break;
        }
        // Comes after the editing switch on purpose: a held Backspace goes on deleting through key
        // repeats, but game code sees a single press.
        if (key.repeat || s.keysHeld.contains(code)) return;
        s.keysHeld.insert(code);
        s.keysDown.insert(code);
    } else {
        // A key already let go by ReleaseAll is no longer in the set, so its late key-up event
        // does not report a second release.
        if (s.keysHeld.erase(code) > 0) s.keysUp.insert(code);
    }
}

void HandleFinger(const SDL_TouchFingerEvent& finger) {
    if (finger.touchId == SDL_MOUSE_TOUCHID) return;  // SDL's copy of a mouse event; the mouse is handled itself
    State& s = S();
    const Vec2 position = FromNormalized(finger.x, finger.y);
    // Looked up before the switch because all three cases need it; a down event for a finger
    // already listed does not add it twice.
    auto it = std::find_if(s.touches.begin(), s.touches.end(), [&](const TouchPoint& t) { return t.finger == finger.fingerId; });
    const bool drivesPointer = s.pointerFromFinger && s.pointerFinger == finger.fingerId;
    switch (finger.type) {
        case SDL_FINGERDOWN:
            if (it == s.touches.end()) s.touches.push_back({finger.fingerId, position});
            if (!s.pointerFromFinger) {
                // The first finger is the pointer; a second one only steers or presses touch zones.
                s.pointerFromFinger = true;
                s.pointerFinger = finger.fingerId;
                s.pointer = position;
                s.pointerPresent = true;
                PressPointer(0);
            }
            break;
        case SDL_FINGERMOTION:
            if (it != s.touches.end()) it->position = position;
            if (drivesPointer) s.pointer = position;
            break;
        case SDL_FINGERUP:
            if (it != s.touches.end()) s.touches.erase(it);
            // If another finger is still down, it does not take over the pointer; the next finger
            // to touch the screen does.
            if (drivesPointer) {
                s.pointer = position;
                ReleasePointer(0);
                s.pointerFromFinger = false;
                s.pointerPresent = false;  // a lifted finger hovers over nothing
            }
            break;
        default: break;
    }
}

bool AnyKeyHeld(const std::vector<Key>& keys) {
    const State& s = S();
    for (Key key : keys)
        if (Contains(s.keysHeld, key)) return true;
    return false;
}

bool AnyPadButtonHeld(const std::vector<PadButton>& pad) {
    for (const ControllerState& c : S().controllers)
        for (PadButton button : pad)
            if (c.held[static_cast<std::size_t>(button)]) return true;
    return false;
}

// The product is positive when the zone pushes the way that is asked about: direction -1 with sign
// -1 gives 1, with sign 1 gives -1.
bool ZonePushes(const AxisBinding& axis, float sign) {
    for (const TouchZone& zone : S().zones)
        if (zone.direction * sign > 0.0f && SameName(zone.axis, axis.name) && Input::TouchZoneHeld(zone.id)) return true;
    return false;
}

/// Where one source pushes the axis: -1, 0 or 1 (both ways at once cancel).
float DigitalTarget(const AxisBinding& axis, DigitalSource source) {
    bool positive = false, negative = false;
    switch (source) {
        case DigitalSource::Keys:
            positive = AnyKeyHeld(axis.positiveKeys);
            negative = AnyKeyHeld(axis.negativeKeys);
            break;
        case DigitalSource::PadButtons:
            positive = AnyPadButtonHeld(axis.positivePadButtons);
            negative = AnyPadButtonHeld(axis.negativePadButtons);
            break;
        case DigitalSource::TouchZones:
            positive = ZonePushes(axis, 1.0f);
            negative = ZonePushes(axis, -1.0f);
            break;
    }
    return (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f);
}

// Lands exactly on the target once it is within one step, so a ramp neither overshoots nor
// trembles around it: from 0.95 towards 1 with a step of 0.1 gives 1.
float MoveTowards(float value, float target, float maxStep) {
    if (std::abs(target - value) <= maxStep) return target;
    return value + (target > value ? maxStep : -maxStep);
}

float Ramp(float value, float target, const DigitalRamp& ramp, float dt) {
    if (target == 0.0f) return ramp.gravity > 0.0f ? MoveTowards(value, 0.0f, ramp.gravity * dt) : 0.0f;
    if (ramp.snap && value * target < 0.0f) value = 0.0f;
    return ramp.sensitivity > 0.0f ? MoveTowards(value, target, ramp.sensitivity * dt) : target;
}

/// Every source's digital value after `dt` more seconds of what it holds now.
SourceValues Ramped(const SourceValues& values, const AxisBinding& axis, float dt) {
    // Each source keeps its own value and ramp settings, so letting go of a key fades the key's
    // part while a touch zone may still be rising. The input values are left unchanged, which lets
    // GetAxis use this as a preview.
    SourceValues next{};
    for (int i = 0; i < kDigitalSourceCount; ++i) {
        const auto source = static_cast<DigitalSource>(i);
        next[static_cast<std::size_t>(i)] =
            Ramp(values[static_cast<std::size_t>(i)], DigitalTarget(axis, source), axis.RampOf(source), dt);
    }
    return next;
}

// Compares by size but returns the signed value: 0.3, -0.8 and 0 give -0.8. On a tie the earlier
// source wins.
float Strongest(const SourceValues& values) {
    float strongest = 0.0f;
    for (float value : values)
        if (std::abs(value) > std::abs(strongest)) strongest = value;
    return strongest;
}

// Takes the pad pushed furthest, after the dead zone. With a dead zone of 0.2, a raw 0.6 gives
// (0.6 - 0.2) / 0.8 = 0.5, and a raw 0.2 or less counts as rest.
float Analog(const AxisBinding& axis) {
    if (!axis.padAxis) return 0.0f;
    float strongest = 0.0f;
    for (const ControllerState& c : S().controllers) {
        float raw = c.axes[static_cast<std::size_t>(*axis.padAxis)];
        if (axis.invertPadAxis) raw = -raw;
        const float magnitude = std::abs(raw);
        if (magnitude <= axis.deadZone) continue;
        // Rescaled past the dead zone, so the axis still reaches every value from 0 to 1.
        const float value = std::copysign(std::min(1.0f, (magnitude - axis.deadZone) / (1.0f - axis.deadZone)), raw);
        if (std::abs(value) > std::abs(strongest)) strongest = value;
    }
    return strongest;
}

// The result also indexes ramps, which is kept the same length and order as the map's axes.
int AxisIndex(std::string_view name) {
    const auto& axes = S().map->axes;
    for (std::size_t i = 0; i < axes.size(); ++i)
        if (SameName(axes[i].name, name)) return static_cast<int>(i);
    return -1;
}

// Shared by the held, down and up queries, which differ only in the key set and pad bits they pass
// in. One match is enough, so with two keys bound to a button, releasing one reports the button as
// up even while the other is still held.
template <class KeySet, class PadBits>
bool ButtonState(std::string_view name, KeySet keySet, PadBits padBits) {
    const ButtonBinding* button = S().map->FindButton(name);
    if (!button) {
        WarnOnce("button", name);
        return false;
    }
    for (Key key : button->keys)
        if (Contains(keySet(), key)) return true;
    for (const ControllerState& c : S().controllers)
        for (PadButton pad : button->padButtons)
            if (padBits(c)[static_cast<std::size_t>(pad)]) return true;
    return false;
}

}  // namespace

// --- Keys and named bindings -----------------------------------------------------------------------------

bool Input::GetKey(Key key) { return !Claimed() && Contains(S().keysHeld, key); }
bool Input::GetKeyDown(Key key) { return !Claimed() && Contains(S().keysDown, key); }
bool Input::GetKeyUp(Key key) { return !Claimed() && Contains(S().keysUp, key); }
bool Input::AnyKeyDown() { return !Claimed() && !S().keysDown.empty(); }

bool Input::GetButton(std::string_view name) {
    // Tested before the name is looked up, so an unknown name is not warned about during a claim.
    if (Claimed()) return false;
    // The explicit const auto& return type hands out the set itself; without it each query would
    // copy the set.
    return ButtonState(name, []() -> const auto& { return S().keysHeld; }, [](const ControllerState& c) { return c.held; });
}
bool Input::GetButtonDown(std::string_view name) {
    if (Claimed()) return false;
    return ButtonState(name, []() -> const auto& { return S().keysDown; }, [](const ControllerState& c) { return c.down; });
}
bool Input::GetButtonUp(std::string_view name) {
    if (Claimed()) return false;
    return ButtonState(name, []() -> const auto& { return S().keysUp; }, [](const ControllerState& c) { return c.up; });
}

float Input::GetAxis(std::string_view name) {
    const int index = AxisIndex(name);
    if (index < 0) {
        WarnOnce("axis", name);
        return 0.0f;
    }
    // The axis reads 0 during a claim, but EndFrame keeps ramping underneath, so a key held
    // throughout is at its ramped value when the claim ends.
    if (Claimed()) return 0.0f;
    const AxisBinding& axis = S().map->axes[static_cast<std::size_t>(index)];
    // The stored ramp reaches only to the end of the previous frame. This frame's time is added to
    // a copy, so reading the axis several times in a frame gives the same answer, and EndFrame
    // then stores the step.
    const float digital = Strongest(Ramped(S().ramps[static_cast<std::size_t>(index)], axis, Time::UnscaledDelta()));
    float analog = Analog(axis);
    for (const auto& [axisName, value] : S().screenAxes)
        if (SameName(axisName, axis.name) && std::abs(value) > std::abs(analog)) analog = value;
    // Analog and digital input compete instead of adding up, so a key and a stick pushed together
    // do not exceed the stronger one. On a tie the digital value is used.
    return std::clamp(std::abs(analog) > std::abs(digital) ? analog : digital, -1.0f, 1.0f);
}

const InputMap& Input::Map() { return *S().map; }

// A null map selects the defaults. The ramps restart at zero because old entries would belong to
// other axes, and their number must match the new map.
void Input::SetMap(std::shared_ptr<const InputMap> map) {
    State& s = S();
    s.map = map ? std::move(map) : InputMap::Defaults();
    s.ramps.assign(s.map->axes.size(), SourceValues{});
}

// --- Pointer ---------------------------------------------------------------------------------------------

Vec2 Input::PointerPosition() { return S().pointer; }
bool Input::PointerPresent() { return S().pointerPresent; }
bool Input::PointerIsTouch() { return S().pointerFromFinger; }
bool Input::GetPointerButton(PointerButton button) { return S().buttonsHeld[static_cast<std::size_t>(button)]; }
bool Input::GetPointerButtonDown(PointerButton button) { return S().buttonsDown[static_cast<std::size_t>(button)]; }
bool Input::GetPointerButtonUp(PointerButton button) { return S().buttonsUp[static_cast<std::size_t>(button)]; }
const std::vector<TouchPoint>& Input::Touches() { return S().touches; }

Vec2 Input::ScreenSize() { return S().screen; }

// Sizes below one pixel become 1, and scales that are not positive become 1, because
// FromWindowPoints divides by the scale.
void Input::SetScreenSize(Vec2 pixels, Vec2 pointsPerPixel) {
    State& s = S();
    s.screen = {std::max(1.0f, pixels.x), std::max(1.0f, pixels.y)};
    s.pointsPerPixel = {pointsPerPixel.x > 0.0f ? pointsPerPixel.x : 1.0f, pointsPerPixel.y > 0.0f ? pointsPerPixel.y : 1.0f};
}

const std::string& Input::TextTyped() {
    // The getter returns a reference, so the empty answer needs a string that outlives the call.
    static const std::string none;
    return Claimed() ? none : S().text;
}
const std::string& Input::TextEdits() {
    static const std::string none;
    return Claimed() ? none : S().edits;
}

// --- Controllers -----------------------------------------------------------------------------------------

int Input::ControllerCount() { return static_cast<int>(S().controllers.size()); }

bool Input::GetPadButton(PadButton button) {
    if (Claimed()) return false;
    for (const ControllerState& c : S().controllers)
        if (c.held[static_cast<std::size_t>(button)]) return true;
    return false;
}

bool Input::GetPadButtonDown(PadButton button) {
    return !Claimed() && ClaimedPadButtonDown(button);
}

// Ignores claims, so whoever holds one can still read the pad it has silenced for the others.
bool Input::ClaimedPadButtonDown(PadButton button) {
    for (const ControllerState& c : S().controllers)
        if (c.down[static_cast<std::size_t>(button)]) return true;
    return false;
}

// The raw stick or trigger value, without the dead zone or inversion that GetAxis applies from the
// map.
float Input::GetPadAxis(PadAxis axis) {
    float strongest = 0.0f;
    if (Claimed()) return strongest;
    for (const ControllerState& c : S().controllers) {
        const float value = c.axes[static_cast<std::size_t>(axis)];
        if (std::abs(value) > std::abs(strongest)) strongest = value;
    }
    return strongest;
}

// --- Claims ----------------------------------------------------------------------------------------------

void Input::Claim(const void* holder) { S().claims.insert(holder); }
void Input::Release(const void* holder) { S().claims.erase(holder); }
// The full qualification is needed: a plain Claimed() here would name this member and call itself
// without end.
bool Input::Claimed() { return ::engine::Claimed(); }
bool Input::ClaimedKeyDown(Key key) { return Contains(S().keysDown, key); }

// Lists the pad before its first event, so that ControllerCount includes it. A pad already listed
// keeps its state.
void Input::ControllerConnected(std::int32_t instanceId) { Controller(instanceId); }

// --- Touch zones -----------------------------------------------------------------------------------------

TouchZoneId Input::AddTouchZone(std::string axis, float direction) {
    State& s = S();
    const TouchZoneId id = s.nextZone++;
    TouchZone zone;
    zone.id = id;
    zone.axis = std::move(axis);
    // Reduced to a sign, with 0 counted as positive; how fast the axis moves comes from its ramp,
    // not from this number.
    zone.direction = direction < 0.0f ? -1.0f : 1.0f;
    s.zones.push_back(std::move(zone));
    return id;
}

void Input::PlaceTouchZone(TouchZoneId zone, ScreenRect pixels) {
    for (TouchZone& z : S().zones)
        if (z.id == zone) {
            z.rect = pixels;
            z.placed = true;
        }
}

void Input::RemoveTouchZone(TouchZoneId zone) {
    std::erase_if(S().zones, [&](const TouchZone& z) { return z.id == zone; });
}

// Tests where the touches are now, so a finger that slides into the zone holds it and one that
// slides out lets go, wherever it first landed.
bool Input::TouchZoneHeld(TouchZoneId zone) {
    const State& s = S();
    for (const TouchZone& z : s.zones) {
        if (z.id != zone) continue;
        if (!z.placed) return false;
        for (const TouchPoint& touch : s.touches)
            if (z.rect.Contains(touch.position)) return true;
        // The mouse stands in for a finger on a desktop.
        return !s.pointerFromFinger && s.pointerPresent && s.buttonsHeld[0] && z.rect.Contains(s.pointer);
    }
    return false;
}

// --- Feeding ---------------------------------------------------------------------------------------------

void Input::HandleEvent(const SDL_Event& event) {
    State& s = S();
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: HandleKey(event.key); break;
        case SDL_TEXTINPUT:
            s.text += event.text.text;
            s.edits += event.text.text;
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID || s.pointerFromFinger) break;
            s.pointer = FromWindowPoints(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            s.pointerPresent = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touch screens also send mouse copies of the first finger; the finger events are used instead.
            if (event.button.which == SDL_TOUCH_MOUSEID || s.pointerFromFinger) break;
            const int index = PointerIndex(event.button.button);
            if (index < 0) break;
            s.pointer = FromWindowPoints(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            s.pointerPresent = true;
            if (event.type == SDL_MOUSEBUTTONDOWN)
                PressPointer(index);
            else
                ReleasePointer(index);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: HandleFinger(event.tfinger); break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_LEAVE && !s.pointerFromFinger) s.pointerPresent = false;
            // Keys released while another window has the focus never reach us; let go of them now.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAll();
            break;
        case SDL_CONTROLLERAXISMOTION:
            // SDL's axis range is -32768 to 32767, so a full push one way would come out slightly
            // past -1 without the clamp. The test against the count keeps the index inside the
            // array.
            if (event.caxis.axis < kPadAxisCount)
                Controller(event.caxis.which).axes[event.caxis.axis] =
                    std::clamp(static_cast<float>(event.caxis.value) / 32767.0f, -1.0f, 1.0f);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            // SDL knows buttons beyond the d-pad, such as paddles; they have no bit here and are
            // skipped.
            if (event.cbutton.button >= kPadButtonCount) break;
            ControllerState& c = Controller(event.cbutton.which);
            const std::size_t b = event.cbutton.button;
            if (event.type == SDL_CONTROLLERBUTTONDOWN) {
                if (!c.held[b]) c.down[b] = true;
                c.held[b] = true;
            } else {
                if (c.held[b]) c.up[b] = true;
                c.held[b] = false;
            }
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED:
            // Drops the pad with its held buttons, so nothing stays pressed after it is unplugged;
            // no up change is reported for them.
            std::erase_if(s.controllers, [&](const ControllerState& c) { return c.id == event.cdevice.which; });
            break;
        default: break;
    }
}

void Input::EndFrame(float unscaledDelta) {
    State& s = S();
    const float dt = std::max(0.0f, unscaledDelta);
    // Stores the step that GetAxis previewed. The two agree when unscaledDelta equals
    // Time::UnscaledDelta() for the frame.
    for (std::size_t i = 0; i < s.map->axes.size(); ++i) s.ramps[i] = Ramped(s.ramps[i], s.map->axes[i], dt);
    s.keysDown.clear();
    s.keysUp.clear();
    s.buttonsDown.fill(false);
    s.buttonsUp.fill(false);
    s.text.clear();
    s.edits.clear();
    for (ControllerState& c : s.controllers) {
        c.down.reset();
        c.up.reset();
    }
}

// The value stays in force across frames until it is set again; 0 removes the entry.
void Input::SetScreenAxis(std::string_view axis, float value) {
    auto& axes = S().screenAxes;
    if (value == 0.0f) {
        if (const auto found = axes.find(axis); found != axes.end()) axes.erase(found);
        return;
    }
    // The finite test comes first because clamp would let a NaN through; such a value, or an
    // infinite one, is stored as 0.
    axes.insert_or_assign(std::string(axis), std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f);
}

// Returns everything to its starting values, including the default map, the headless screen size
// and zone numbering from 1. Zones, pads and claims are dropped too.
void Input::Reset() { S() = State{}; }

// Lets go as if each key and button had been released, so code waiting for an up change still sees
// one until the next EndFrame.
void Input::ReleaseAll() {
    State& s = S();
    for (std::int32_t code : s.keysHeld) s.keysUp.insert(code);
    s.keysHeld.clear();
    for (int i = 0; i < kPointerButtonCount; ++i) ReleasePointer(i);
    s.touches.clear();
    if (s.pointerFromFinger) {
        s.pointerFromFinger = false;
        s.pointerPresent = false;
    }
    for (ControllerState& c : s.controllers) {
        // The held bits must be copied into up before they are cleared, or the releases would be
        // lost.
        c.up |= c.held;
        c.held.reset();
    }
}

}  // namespace engine
