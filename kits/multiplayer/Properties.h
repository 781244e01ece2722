#pragma once
// Custom properties of players and rooms: a small table of named values shared with every client of a room.
// A change is sent as a table of its own; a key set to Nothing in a change removes the key.

#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "kits/multiplayer/ProtocolNames.h"  // the keys the service keeps for itself come with the tables

namespace multiplayer {

/// The empty alternative marks a removal in a change table.
using Nothing = std::monostate;
using PropertyValue = std::variant<Nothing, bool, std::int32_t, float, std::string>;
using PropertyTable = std::map<std::string, PropertyValue, std::less<>>;

/// Applies a change table: Nothing removes a key, any other value sets it.
void ApplyChanges(PropertyTable& table, const PropertyTable& changes);

/// The value as a bool, int or text when it holds one; `fallback` otherwise or when the key is absent.
bool PropertyBool(const PropertyTable& table, std::string_view key, bool fallback = false);
std::int32_t PropertyInt(const PropertyTable& table, std::string_view key, std::int32_t fallback = 0);
std::string PropertyText(const PropertyTable& table, std::string_view key, std::string_view fallback = {});
bool HasProperty(const PropertyTable& table, std::string_view key);

}  // namespace multiplayer
