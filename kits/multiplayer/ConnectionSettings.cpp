/*
 * Reads and writes the server's host and port, from the preferences or from text such as
 * "host:port". Whatever is absent keeps the default of a fresh ConnectionSettings.
 */
#include "kits/multiplayer/ConnectionSettings.h"

#include <charconv>

#include "engine/prefs/PreferenceStore.h"

namespace multiplayer {

ConnectionSettings ConnectionSettings::FromPreferences() {
    ConnectionSettings settings;
    const std::string host = engine::PreferenceStore::GetString(kAddressKey);
    if (!host.empty()) settings.host = host;
    const std::int32_t port = engine::PreferenceStore::GetInt(kPortKey, kDefaultServerPort);
    // The range is tested before narrowing to 16 bits, where 70000 would turn into 4464. A stored
    // port outside it leaves the default.
    if (port >= 1 && port <= 65535) settings.port = static_cast<std::uint16_t>(port);
    return settings;
}

bool ConnectionSettings::StoredInPreferences() {
    return engine::PreferenceStore::HasKey(kAddressKey) || engine::PreferenceStore::HasKey(kPortKey);
}

bool ConnectionSettings::Store() const {
    engine::PreferenceStore::Batch batch;
    engine::PreferenceStore::SetString(kAddressKey, host);
    engine::PreferenceStore::SetInt(kPortKey, port);
    return batch.Commit();
}

std::optional<ConnectionSettings> ConnectionSettings::Parse(std::string_view text) {
    ConnectionSettings settings;
    // The last colon splits the text: ":7000" changes only the port, and text without a colon only
    // the host.
    const std::size_t colon = text.rfind(':');
    const std::string_view host = colon == std::string_view::npos ? text : text.substr(0, colon);
    if (!host.empty()) settings.host = std::string(host);
    if (colon != std::string_view::npos) {
        const std::string_view digits = text.substr(colon + 1);
        unsigned port = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        // The end must be reached, so "80x" is refused; so is "host:", which has no digits.
        if (error != std::errc{} || end != digits.data() + digits.size() || port < 1 || port > 65535) return std::nullopt;
        settings.port = static_cast<std::uint16_t>(port);
    }
    return settings;
}

}  // namespace multiplayer
