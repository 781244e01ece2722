#pragma once
// The boolean, integer-array and colour preferences, layered on the store's plain ints and texts with their
// stored encodings: a tag byte, little-endian 32-bit elements, then Base64.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/Color.h"

namespace game {

class PreferenceStoreX {
public:
    /// Stored as the int 1 or 0. False when the store refused the write.
    static bool SetBool(std::string_view key, bool value);
    /// True exactly when the stored int is 1 (2 or -1 read as false); def when the key is absent.
    static bool GetBool(std::string_view key, bool def);

    /// Stored as Base64 text of tag 1 followed by each element, least significant byte first. False when the
    /// store refused the write.
    static bool SetIntArray(std::string_view key, std::span<const std::int32_t> values);
    /// Empty when the key is absent, or (with one error line) when its value is corrupt or of another kind.
    static std::vector<std::int32_t> GetIntArray(std::string_view key);

    /// Stored as a four-float array (tag 0): red, green, blue, alpha. False when the store refused the write.
    static bool SetColor(std::string_view key, const engine::Color& color);
    /// def when the key is absent; (0, 0, 0, 0) when its value holds fewer than four floats or is unreadable.
    static engine::Color GetColor(std::string_view key, const engine::Color& def);
};

}  // namespace game
