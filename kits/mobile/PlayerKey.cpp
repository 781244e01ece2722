/*
 * Creates the player's random key, converts it to and from hexadecimal text, and keeps that text
 * in the preference store. StoredOrMade ties the steps together: it reads through Stored and
 * Parse, and only when that yields nothing does it call Make and save the result of Text. Failures
 * come back as an empty optional, so callers need to test the result before using it.
 */
#include "kits/mobile/PlayerKey.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"

namespace mobile {
namespace {

constexpr const char* kTag = "mobile";
constexpr char kDigits[] = "0123456789abcdef";

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<PlayerKey> PlayerKey::Make() {
    PlayerKey key;
    std::size_t filled = 0;
    // A call may return fewer bytes than asked for, so each round requests the rest after those
    // already filled.
    while (filled < kBytes) {
        // The kernel's pool, the one /dev/urandom reads; a signal may cut a call short.
        const ssize_t got = getrandom(key.bytes.data() + filled, kBytes - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        // Zero counts as failure too, since retrying without progress could loop forever.
        if (got <= 0) {
            engine::Log::Error(kTag, std::string("the system gave no random bytes for the player key: ") +
                                         std::strerror(errno));
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(got);
    }
    return key;
}

std::optional<PlayerKey> PlayerKey::Stored() {
    if (!engine::PreferenceStore::IsOpen()) return std::nullopt;
    return Parse(engine::PreferenceStore::GetString(kStoredKey));
}

std::optional<PlayerKey> PlayerKey::StoredOrMade() {
    if (!engine::PreferenceStore::IsOpen()) return std::nullopt;
    // Stored text that does not parse counts as no key, so the new key overwrites it.
    if (std::optional<PlayerKey> stored = Stored()) return stored;
    std::optional<PlayerKey> made = Make();
    if (!made) return std::nullopt;
    // The key is handed out only once stored; otherwise the next run would make a different one.
    if (!engine::PreferenceStore::SetString(kStoredKey, made->Text())) {
        engine::Log::Error(kTag, "the save refused the player key; room servers cannot keep this player's names");
        return std::nullopt;
    }
    engine::Log::Info(kTag, "made the player key that room servers keep this player's names for");
    return made;
}

std::string PlayerKey::Text() const {
    std::string text;
    text.reserve(kBytes * 2);
    for (const std::uint8_t byte : bytes) {
        // High half first, the order Parse expects: byte 0xA7 becomes "a7", and Parse computes 10
        // << 4 | 7, which is 0xA7 again.
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

std::optional<PlayerKey> PlayerKey::Parse(std::string_view text) {
    // The exact length is checked first, which keeps both indexes in the loop within the text.
    if (text.size() != kBytes * 2) return std::nullopt;
    PlayerKey key;
    for (std::size_t i = 0; i < kBytes; ++i) {
        const int high = DigitValue(text[2 * i]), low = DigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        key.bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return key;
}

}  // namespace mobile
