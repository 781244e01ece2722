/*
 * Updates property tables and reads typed values from them; the typed getters share one lookup and
 * fall back when it finds nothing.
 */
#include "kits/multiplayer/Properties.h"

namespace multiplayer {

// Keys that the change does not name keep their values, and removing an absent key does nothing.
void ApplyChanges(PropertyTable& table, const PropertyTable& changes) {
    for (const auto& [key, value] : changes) {
        if (std::holds_alternative<Nothing>(value))
            table.erase(key);
        else
            table.insert_or_assign(key, value);
    }
}

namespace {
// No conversion takes place: a float 2.0 asked for as an int gives null, just like a missing key.
template <class T>
const T* Find(const PropertyTable& table, std::string_view key) {
    const auto it = table.find(key);
    return it == table.end() ? nullptr : std::get_if<T>(&it->second);
}
}  // namespace

bool PropertyBool(const PropertyTable& table, std::string_view key, bool fallback) {
    const bool* value = Find<bool>(table, key);
    return value ? *value : fallback;
}

std::int32_t PropertyInt(const PropertyTable& table, std::string_view key, std::int32_t fallback) {
    const std::int32_t* value = Find<std::int32_t>(table, key);
    return value ? *value : fallback;
}

std::string PropertyText(const PropertyTable& table, std::string_view key, std::string_view fallback) {
    const std::string* value = Find<std::string>(table, key);
    return value ? *value : std::string(fallback);
}

// True whatever type the value has, even where a typed getter would give its fallback.
bool HasProperty(const PropertyTable& table, std::string_view key) { return table.find(key) != table.end(); }

}  // namespace multiplayer
