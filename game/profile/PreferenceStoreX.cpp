#include "game/profile/PreferenceStoreX.h"

#include <bit>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/profile/Base64.h"

namespace game {
namespace {

using engine::PreferenceStore;

// Element-kind tags of the array encoding, with the names the wrong-kind line uses.
enum class ElementKind : std::uint8_t { Float = 0, Int32 = 1 };

const char* KindName(ElementKind kind) { return kind == ElementKind::Float ? "Float" : "Int32"; }

void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(word >> shift));
}

std::uint32_t GetLittleEndian(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

bool StoreWords(std::string_view key, ElementKind kind, std::span<const std::uint32_t> words) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(1 + 4 * words.size());
    bytes.push_back(static_cast<std::uint8_t>(kind));
    for (std::uint32_t word : words) PutLittleEndian(bytes, word);
    return PreferenceStore::SetString(key, Base64::Encode(bytes));
}

// The elements of the array stored under key, each made from its 32-bit word by `element`; nothing when absent,
// corrupt or of another kind (the last two logged).
template <class T, class FromWord>
std::optional<std::vector<T>> LoadArray(std::string_view key, ElementKind kind, FromWord element) {
    if (!PreferenceStore::HasKey(key)) return std::nullopt;
    // A key holding an int or float reads as "" here, which decodes to no bytes: corrupt, like any damaged text.
    const std::optional<std::vector<std::uint8_t>> bytes = Base64::Decode(PreferenceStore::GetString(key));
    // What cannot be decoded is still the player's: the next write over it keeps it aside.
    if (!bytes || bytes->empty() || (bytes->size() - 1) % 4 != 0) {
        engine::Log::Error("prefs", "Corrupt preference file for " + std::string(key));
        PreferenceStore::ReportUnreadable(key, "a value that is not an encoded array");
        return std::nullopt;
    }
    if ((*bytes)[0] != static_cast<std::uint8_t>(kind)) {
        engine::Log::Error("prefs", std::string(key) + " is not a " + KindName(kind) + " array");
        PreferenceStore::ReportUnreadable(key, std::string("an array of another kind than ") + KindName(kind));
        return std::nullopt;
    }
    std::vector<T> values((bytes->size() - 1) / 4);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = element(GetLittleEndian(bytes->data() + 1 + 4 * i));
    return values;
}

}  // namespace

bool PreferenceStoreX::SetBool(std::string_view key, bool value) { return PreferenceStore::SetInt(key, value ? 1 : 0); }

bool PreferenceStoreX::GetBool(std::string_view key, bool def) { return PreferenceStore::GetInt(key, def ? 1 : 0) == 1; }

bool PreferenceStoreX::SetIntArray(std::string_view key, std::span<const std::int32_t> values) {
    const std::vector<std::uint32_t> words(values.begin(), values.end());  // two's complement
    return StoreWords(key, ElementKind::Int32, words);
}

std::vector<std::int32_t> PreferenceStoreX::GetIntArray(std::string_view key) {
    // Two's complement, as the format says; C++20 defines the conversion that way.
    return LoadArray<std::int32_t>(key, ElementKind::Int32, [](std::uint32_t word) {
               return static_cast<std::int32_t>(word);
           }).value_or(std::vector<std::int32_t>{});
}

bool PreferenceStoreX::SetColor(std::string_view key, const engine::Color& color) {
    const std::uint32_t words[] = {std::bit_cast<std::uint32_t>(color.r), std::bit_cast<std::uint32_t>(color.g),
                                   std::bit_cast<std::uint32_t>(color.b), std::bit_cast<std::uint32_t>(color.a)};
    return StoreWords(key, ElementKind::Float, words);
}

engine::Color PreferenceStoreX::GetColor(std::string_view key, const engine::Color& def) {
    if (!PreferenceStore::HasKey(key)) return def;
    const std::optional<std::vector<float>> channels =
        LoadArray<float>(key, ElementKind::Float, [](std::uint32_t word) { return std::bit_cast<float>(word); });
    if (!channels || channels->size() < 4) return {};
    return {(*channels)[0], (*channels)[1], (*channels)[2], (*channels)[3]};
}

}  // namespace game
