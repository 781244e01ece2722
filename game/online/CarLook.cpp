/*
 * Carries a car's paint and wheel index between the save and a player's room properties.
 * OfSelectedCar gathers them from the catalogue and the stored mods, ToProperties packs the paint
 * into one 32-bit integer, and FromProperties unpacks it on the receiving side, so both must agree
 * on the byte order: red highest, then green, blue and alpha.
 */
#include "game/online/CarLook.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "game/profile/CarOwnership.h"
#include "game/menu/ModApplier.h"
#include "game/catalog/PlayerCars.h"
#include "game/profile/StoredKeys.h"
#include "kits/vehicle/CarTemplate.h"

namespace game {
namespace {

// Clamped first, so a value above 1 cannot spill into the neighbouring channel's bits; 0.5 becomes
// 127.5 and rounds to 128.
std::uint32_t Channel(float value) { return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

float Channel(std::uint32_t packed, int shift) { return static_cast<float>((packed >> shift) & 0xFFu) / 255.0f; }

}  // namespace

CarLook CarLook::OfSelectedCar() {
    CarLook look;
    const auto cars = PlayerCars::Instance();
    const std::optional<std::int32_t> index =
        CarOwnership::RaceableIndex(keys::Get(keys::SelectedPlayerCarIndex));
    // Without a usable car the look stays at its defaults: white paint, own wheels.
    if (!cars || !index || *index < 0 || static_cast<std::size_t>(*index) >= cars->playerCars.size()) return look;
    const SelectablePlayerCars& entry = cars->playerCars[static_cast<std::size_t>(*index)];
    if (const auto carTemplate = entry.Template()) {
        const engine::Vec4 own = carTemplate->bodyPaint.baseColor;
        look.paint = {own.r, own.g, own.b, own.a};
    }
    // The template's paint goes in as the fallback for a car with no stored paint, so it must be
    // read first.
    const ModApplier::StoredMods stored = ModApplier::Stored(entry.CarName(), look.paint);
    look.paint = stored.paint;
    look.wheel = stored.wheelIndex.value_or(-1);
    return look;
}

multiplayer::PropertyTable CarLook::ToProperties() const {
    const std::uint32_t packed =
        Channel(paint.r) << 24 | Channel(paint.g) << 16 | Channel(paint.b) << 8 | Channel(paint.a);
    // The bits are kept, not the number: opaque red packs to 0xFF0000FF and travels as -16776961.
    return {{std::string(multiplayer::kCarPaintKey), std::bit_cast<std::int32_t>(packed)},
            {std::string(multiplayer::kCarWheelKey), wheel}};
}

std::optional<CarLook> CarLook::FromProperties(const multiplayer::PropertyTable& properties) {
    if (!multiplayer::HasProperty(properties, multiplayer::kCarPaintKey)) return std::nullopt;
    const auto packed = std::bit_cast<std::uint32_t>(multiplayer::PropertyInt(properties, multiplayer::kCarPaintKey));
    CarLook look;
    look.paint = {Channel(packed, 24), Channel(packed, 16), Channel(packed, 8), Channel(packed, 0)};
    look.wheel = multiplayer::PropertyInt(properties, multiplayer::kCarWheelKey, -1);
    return look;
}

}  // namespace game
