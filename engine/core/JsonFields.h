#pragma once
// Strict reading of hand-authored JSON data: a field that is left out keeps the caller's default, a field
// that is present must have its own JSON type (nlohmann would quietly turn true into 1 and 2.5 into 2), and
// a wrong one throws a JsonFieldError naming the field by its path, e.g. "playerCars[2].price".

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Color.h"
#include "engine/core/Math.h"

namespace engine {

/// What a data file got wrong, in words a content author can act on. An asset's FromJson throws it and
/// Resources logs it as the reason the asset did not load.
class JsonFieldError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

/// One accepted spelling of an enum value in data files.
template <class Enum>
struct EnumName {
    std::string_view name;
    Enum value;
};

/// Reads the fields of one JSON object. Every Read leaves `out` untouched when the key is absent.
/// Where a reader takes `expected`, an empty one gives the reader's own wording ("a text", ...); a wording
/// of the caller's own ("a sound name") becomes "<path> must be <expected>" for every way the field is wrong.
class JsonFields {
public:
    /// `where` is the path of the object itself ("" at the top of a file), the prefix of every message.
    explicit JsonFields(const nlohmann::json& object, std::string where = {});

    bool Has(std::string_view key) const;
    /// "where.key", or "key" at the top of a file.
    std::string Path(std::string_view key) const;
    [[noreturn]] void Fail(std::string_view key, std::string_view problem) const;

    void Read(std::string_view key, std::string& out, std::string_view expected = {}) const;
    void Read(std::string_view key, bool& out) const;
    /// Any whole number that fits 32 bits; 2.5, true and "3" are refused.
    void Read(std::string_view key, std::int32_t& out, std::string_view expected = {}) const;
    /// A whole number within min..max.
    void Read(std::string_view key, std::int32_t& out, std::int32_t min, std::int32_t max,
              std::string_view expected = {}) const;
    /// Any number that stays finite as a float.
    void Read(std::string_view key, float& out, std::string_view expected = {}) const;
    void Read(std::string_view key, Vec2& out) const;
    void Read(std::string_view key, Vec3& out) const;
    void Read(std::string_view key, Vec4& out) const;
    /// Four numbers: red, green, blue, alpha.
    void Read(std::string_view key, Color& out) const;
    /// Replaces `out` with the array's numbers.
    void Read(std::string_view key, std::vector<float>& out) const;
    /// Replaces `out` with the array's texts.
    void Read(std::string_view key, std::vector<std::string>& out, std::string_view expected = {}) const;

    /// An enum written by one of its names; anything else fails with `"A", "B" or "C"`.
    template <class Enum, std::size_t N>
    void Read(std::string_view key, Enum& out, const std::array<EnumName<Enum>, N>& names) const {
        std::array<std::string_view, N> spellings;
        for (std::size_t i = 0; i < N; ++i) spellings[i] = names[i].name;
        if (const auto index = ReadChoice(key, spellings)) out = names[*index].value;
    }

    /// The nested object under key; an absent one reads as empty, so its struct keeps every default.
    JsonFields Object(std::string_view key) const;
    /// Calls `read` on each element of the array under key, in order, as an object whose path is "key[i]".
    /// Returns false when the key is absent.
    bool ForEachObject(std::string_view key, const std::function<void(const JsonFields&)>& read) const;

private:
    const nlohmann::json* Find(std::string_view key) const;
    /// Fills `out` from an array of exactly out.size() numbers; false when the key is absent.
    bool ReadNumbers(std::string_view key, std::span<float> out) const;
    /// The index of the field's spelling in `names`.
    std::optional<std::size_t> ReadChoice(std::string_view key, std::span<const std::string_view> names) const;

    const nlohmann::json* object;
    std::string where;
};

}  // namespace engine
