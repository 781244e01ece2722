/*
 * Turns a server address between typed text, stored preferences and a settings value. Each reader
 * starts from the default host and port and overwrites only what it is given. Bad stored ports
 * fall back to the default, while bad typed text makes the whole parse fail.
 */
#include "kits/multiplayer/ConnectionSettings.h"

#include <algorithm>
#include <charconv>

#include "engine/prefs/PreferenceStore.h"

namespace multiplayer {

ConnectionSettings ConnectionSettings::FromPreferences() {
    ConnectionSettings settings;
    const std::string host = engine::PreferenceStore::GetString(kAddressKey);
    if (!host.empty()) settings.host = host;
    const std::int32_t port = engine::PreferenceStore::GetInt(kPortKey, kDefaultServerPort);
    // Checked before narrowing: 73326 would otherwise wrap to 7790 and pass for a real port.
    if (port >= 1 && port <= 65535) settings.port = static_cast<std::uint16_t>(port);
    return settings;
}

// Looks at presence alone, so a stored port of 0 counts here though FromPreferences replaces it
// with the default.
bool ConnectionSettings::StoredInPreferences() {
    return engine::PreferenceStore::HasKey(kAddressKey) || engine::PreferenceStore::HasKey(kPortKey);
}

bool ConnectionSettings::Store() const {
    engine::PreferenceStore::Batch batch;
    engine::PreferenceStore::SetString(kAddressKey, host);
    engine::PreferenceStore::SetInt(kPortKey, port);
    return batch.Commit();
}

namespace {
/// A host name of letters, digits and hyphens in dot-separated labels, or a dotted IPv4 address.
bool IsHostName(std::string_view host) {
    constexpr std::size_t kLongestName = 253, kLongestLabel = 63;
    if (host.empty() || host.size() > kLongestName) return false;
    bool allNumeric = true;
    int labels = 0;
    // With <=, a trailing dot gives one more pass with an empty label, so "host." is refused.
    for (std::size_t start = 0; start <= host.size(); ++labels) {
        const std::size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view label = host.substr(start, dot - start);
        if (label.empty() || label.size() > kLongestLabel || label.front() == '-' || label.back() == '-') return false;
        for (const char c : label) {
            const bool digit = c >= '0' && c <= '9';
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (!digit && !letter && c != '-') return false;
            allNumeric = allNumeric && digit;
        }
        if (allNumeric) {
            unsigned part = 0;
            std::from_chars(label.data(), label.data() + label.size(), part);
            // A number too big for unsigned leaves part at 0, so the length test is what refuses
            // it.
            if (label.size() > 3 || part > 255) return false;
        }
        start = dot + 1;
    }
    // All digits: an address, which has four parts.
    return !allNumeric || labels == 4;
}
}  // namespace

std::optional<ConnectionSettings> ConnectionSettings::Parse(std::string_view text) {
    ConnectionSettings settings;
    const std::size_t colon = text.rfind(':');
    const std::string_view host = colon == std::string_view::npos ? text : text.substr(0, colon);
    // An empty host, as in ":8000", keeps the default one.
    if (!host.empty()) {
        if (!IsHostName(host)) return std::nullopt;
        settings.host = std::string(host);
    }
    if (colon != std::string_view::npos) {
        const std::string_view digits = text.substr(colon + 1);
        unsigned port = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        // The end check refuses trailing characters, as in "80x"; "host:" fails because there are
        // no digits to convert.
        if (error != std::errc{} || end != digits.data() + digits.size() || port < 1 || port > 65535) return std::nullopt;
        settings.port = static_cast<std::uint16_t>(port);
    }
    return settings;
}

}  // namespace multiplayer
