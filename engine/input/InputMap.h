#pragma once
// The named buttons and axes game code asks for ("Pause", "Steer"), bound to keys, controller buttons and
// controller axes. Loaded from resources/InputMap.json; Defaults() is the same map built in, for a game
// whose file is missing.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Resources.h"
#include "engine/input/Gamepad.h"
#include "engine/input/Key.h"

namespace engine {

/// A named button: held while any of its keys or controller buttons is held.
struct ButtonBinding {
    std::string name;
    std::vector<Key> keys;
    std::vector<PadButton> padButtons;
};

/// Where a digital push on an axis comes from; each source ramps on its own and the axis reads the strongest.
enum class DigitalSource { Keys, PadButtons, TouchZones };
inline constexpr int kDigitalSourceCount = 3;

/// How a digital value moves towards -1, 0 or 1 as its keys or buttons are pressed and released.
struct DigitalRamp {
    float sensitivity = 0.0f;  ///< (1/s) how fast the value moves towards a held direction; 0 jumps there
    float gravity = 0.0f;      ///< (1/s) how fast it falls back to 0 once released; 0 drops at once
    bool snap = true;          ///< pressing the opposite direction starts from 0 instead of sweeping through it
    bool operator==(const DigitalRamp&) const = default;
};

/// A named axis. Keys, controller buttons and touch zones give a digital value that ramps towards -1, 0 or
/// 1; a controller axis gives an analog value past its dead zone; the axis reads whichever is larger. The
/// analog value is never shaped: the stick and the triggers already give what the hand does.
struct AxisBinding {
    std::string name;
    std::vector<Key> negativeKeys;
    std::vector<Key> positiveKeys;
    std::vector<PadButton> negativePadButtons;
    std::vector<PadButton> positivePadButtons;
    std::optional<PadAxis> padAxis;
    bool invertPadAxis = false;
    float deadZone = 0.15f;  ///< share of the controller axis' travel that reads 0; the rest is rescaled to 0..1
    DigitalRamp ramp;        ///< every digital source's, unless the source has its own below
    /// A source's own ramp ("keyRamp", "padButtonRamp", "touchRamp" in the file), by DigitalSource.
    std::array<std::optional<DigitalRamp>, kDigitalSourceCount> sourceRamps;

    const DigitalRamp& RampOf(DigitalSource source) const {
        const auto& own = sourceRamps[static_cast<std::size_t>(source)];
        return own ? *own : ramp;
    }
};

class InputMap : public Asset {
public:
    static constexpr std::string_view kAssetType = "InputMap";
    /// Throws std::invalid_argument naming the field for an unknown key, button or axis name.
    static std::shared_ptr<InputMap> FromJson(const nlohmann::json& json);
    /// The game's own bindings, as shipped in resources/InputMap.json.
    static std::shared_ptr<const InputMap> Defaults();

    std::vector<ButtonBinding> buttons;
    std::vector<AxisBinding> axes;

    /// Names compare without regard to case; nullptr for an unknown name.
    const ButtonBinding* FindButton(std::string_view name) const;
    const AxisBinding* FindAxis(std::string_view name) const;
};

}  // namespace engine
