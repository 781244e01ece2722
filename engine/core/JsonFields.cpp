/*
 * Reads typed values out of a parsed JSON object and checks each one before it reaches the caller.
 * The readers look their key up through Find and return early when it is absent; a present value
 * of the wrong type or range throws, with its path in the message. Object and ForEachObject hand
 * out child readers whose longer path carries into the errors below them. A reader only points at
 * the JSON it was given, so that JSON must outlive it.
 */
#include "engine/core/JsonFields.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace engine {
namespace {

using nlohmann::json;

[[noreturn]] void FailAt(const std::string& path, std::string_view problem) {
    throw JsonFieldError(fmt::format("{} {}", path, problem));
}

[[noreturn]] void FailExpecting(const std::string& path, std::string_view expected) {
    FailAt(path, fmt::format("must be {}", expected));
}

// Unsigned and signed JSON integers alike, as long as they fit 64 bits; nothing for 2.5, true or "3".
std::optional<std::int64_t> WholeNumber(const json& value) {
    // Must come before the signed test, because is_number_integer is also true for unsigned
    // values. Without it 9223372036854775808, one past the signed maximum, would wrap to a
    // negative number instead of giving nothing.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

// A double beyond the float range would turn into infinity and poison the physics.
float AsFloat(const json& value, const std::string& path, std::string_view expected) {
    if (!value.is_number()) FailExpecting(path, expected.empty() ? "a number" : expected);
    const auto number = static_cast<float>(value.get<double>());
    // 1e39 is a fine double but lies beyond the largest float, about 3.4e38, so it is refused
    // here. Without wording from the caller the message says "is out of range", since the type
    // itself was right.
    if (!std::isfinite(number)) {
        if (expected.empty()) FailAt(path, "is out of range");
        FailExpecting(path, expected);
    }
    return number;
}

// Vec needs at least N components; the index is cast to the type glm uses for its own indexing.
template <class Vec, std::size_t N>
void CopyInto(const std::array<float, N>& numbers, Vec& out) {
    for (std::size_t i = 0; i < N; ++i) out[static_cast<glm::length_t>(i)] = numbers[i];
}

}  // namespace

JsonFields::JsonFields(const json& object, std::string where) : object(&object), where(std::move(where)) {}

// A key whose value is null still counts as present, so reading it fails on its type rather than
// keeping the default.
const json* JsonFields::Find(std::string_view key) const {
    const auto it = object->find(key);
    return it == object->end() ? nullptr : &*it;
}

bool JsonFields::Has(std::string_view key) const { return Find(key) != nullptr; }

std::string JsonFields::Path(std::string_view key) const {
    return where.empty() ? std::string(key) : fmt::format("{}.{}", where, key);
}

void JsonFields::Fail(std::string_view key, std::string_view problem) const { FailAt(Path(key), problem); }

void JsonFields::Read(std::string_view key, std::string& out, std::string_view expected) const {
    if (const json* value = Find(key)) {
        if (!value->is_string()) FailExpecting(Path(key), expected.empty() ? "a text" : expected);
        out = value->get<std::string>();
    }
}

void JsonFields::Read(std::string_view key, bool& out) const {
    if (const json* value = Find(key)) {
        if (!value->is_boolean()) Fail(key, "must be true or false");
        out = value->get<bool>();
    }
}

void JsonFields::Read(std::string_view key, std::int32_t& out, std::string_view expected) const {
    // The full 32-bit range goes to the bounded overload, with wording that spares the author a
    // message quoting both limits.
    Read(key, out, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
         expected.empty() ? "a 32-bit whole number" : expected);
}

void JsonFields::Read(std::string_view key, std::int32_t& out, std::int32_t min, std::int32_t max,
                      std::string_view expected) const {
    if (const json* value = Find(key)) {
        const auto number = WholeNumber(*value);
        // The bounds are compared in 64 bits, before narrowing. Cast first, 4294967297 would
        // become 1 and pass a range of 0 to 10.
        if (!number || *number < min || *number > max) {
            if (expected.empty()) FailExpecting(Path(key), fmt::format("a whole number from {} to {}", min, max));
            FailExpecting(Path(key), expected);
        }
        out = static_cast<std::int32_t>(*number);
    }
}

void JsonFields::Read(std::string_view key, float& out, std::string_view expected) const {
    if (const json* value = Find(key)) out = AsFloat(*value, Path(key), expected);
}

// Elements are written as they are checked, so a bad one throws with out partly filled. The vector
// and colour readers therefore pass a local array and copy it only after success.
bool JsonFields::ReadNumbers(std::string_view key, std::span<float> out) const {
    const json* value = Find(key);
    if (!value) return false;
    const std::string path = Path(key);
    if (!value->is_array() || value->size() != out.size())
        FailAt(path, fmt::format("must be an array of {} numbers", out.size()));
    // Elements share the array's path, so a message names the field and not the index.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = AsFloat((*value)[i], path, {});
    return true;
}

void JsonFields::Read(std::string_view key, Vec2& out) const {
    if (std::array<float, 2> numbers{}; ReadNumbers(key, numbers)) CopyInto(numbers, out);
}

void JsonFields::Read(std::string_view key, Vec3& out) const {
    if (std::array<float, 3> numbers{}; ReadNumbers(key, numbers)) CopyInto(numbers, out);
}

void JsonFields::Read(std::string_view key, Vec4& out) const {
    if (std::array<float, 4> numbers{}; ReadNumbers(key, numbers)) CopyInto(numbers, out);
}

void JsonFields::Read(std::string_view key, Color& out) const {
    if (std::array<float, 4> numbers{}; ReadNumbers(key, numbers))
        out = Color{numbers[0], numbers[1], numbers[2], numbers[3]};
}

void JsonFields::Read(std::string_view key, std::vector<float>& out) const {
    if (const json* value = Find(key)) {
        const std::string path = Path(key);
        if (!value->is_array()) FailAt(path, "must be an array of numbers");
        // Cleared only once the value is known to be an array. An empty array thus empties out,
        // while an absent key leaves it alone; a bad item throws when out already holds the items
        // before it.
        out.clear();
        for (const json& item : *value) out.push_back(AsFloat(item, path, {}));
    }
}

void JsonFields::Read(std::string_view key, std::vector<std::string>& out, std::string_view expected) const {
    if (const json* value = Find(key)) {
        // Settled once here, so a value that is no array and an item that is no text give the same
        // message.
        if (expected.empty()) expected = "an array of texts";
        if (!value->is_array()) FailExpecting(Path(key), expected);
        out.clear();
        for (const json& item : *value) {
            if (!item.is_string()) FailExpecting(Path(key), expected);
            out.push_back(item.get<std::string>());
        }
    }
}

// Matching is exact, including case, and the first equal name wins. A value that is not a string
// skips the search and fails with the same list of choices as an unknown name.
std::optional<std::size_t> JsonFields::ReadChoice(std::string_view key,
                                                  std::span<const std::string_view> names) const {
    const json* value = Find(key);
    if (!value) return std::nullopt;
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (text == names[i]) return i;
    }
    std::string choices;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The last name is joined with "or", the ones between with a comma. With three names, i =
        // 1 adds ", " and i = 2 adds " or "; with two, i = 1 is already the last.
        if (i > 0) choices += i + 1 == names.size() ? " or " : ", ";
        choices += fmt::format("\"{}\"", names[i]);
    }
    FailExpecting(Path(key), choices);
}

JsonFields JsonFields::Object(std::string_view key) const {
    // Static because the returned reader keeps a pointer to it; a local object would be gone when
    // this call returns.
    static const json kEmpty = json::object();
    const json* value = Find(key);
    if (!value) return JsonFields(kEmpty, Path(key));
    if (!value->is_object()) Fail(key, "must be an object");
    return JsonFields(*value, Path(key));
}

// An empty array returns true without calling read. A bad element throws when its turn comes,
// after read has already run for those before it.
bool JsonFields::ForEachObject(std::string_view key, const std::function<void(const JsonFields&)>& read) const {
    const json* value = Find(key);
    if (!value) return false;
    if (!value->is_array()) Fail(key, "must be an array");
    for (std::size_t i = 0; i < value->size(); ++i) {
        const std::string path = fmt::format("{}[{}]", Path(key), i);
        const json& item = (*value)[i];
        if (!item.is_object()) FailAt(path, "must be an object");
        // The reader is a temporary, so read must not keep a reference to it after returning.
        read(JsonFields(item, path));
    }
    return true;
}

}  // namespace engine
