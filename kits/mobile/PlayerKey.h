#pragma once
// The player's key: 128 bits from the system's cryptographic source, made once, at the first sign-in, and kept in
// the save. A room server gives each nickname to the first key that claims it, so the key is what makes a name the
// player's own; it is a secret like a password: it goes into the greeting to a room server and nowhere else, never
// into the log, and a save that loses it loses the names it held.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mobile {

struct PlayerKey {
    static constexpr std::size_t kBytes = 16;
    std::array<std::uint8_t, kBytes> bytes{};

    /// The kit's key of the save, declared here and nowhere else (its spelling never changes): the player key as
    /// 32 lowercase hexadecimal digits (text).
    static constexpr std::string_view kStoredKey = "OnlinePlayerKey";

    /// A fresh key from getrandom(); nothing (logged) when the system gives no random bytes.
    static std::optional<PlayerKey> Make();
    /// The save's key; nothing while the save holds none, or holds text that is not a key.
    static std::optional<PlayerKey> Stored();
    /// The save's key, made and stored now when it holds none; nothing when no save is open, and nothing (logged)
    /// when none could be made or the save refused it: a key the save does not keep would claim names that are lost
    /// with it.
    static std::optional<PlayerKey> StoredOrMade();

    /// The 32 hexadecimal digits of the save; Parse reads them back (either case), nothing for any other text.
    std::string Text() const;
    static std::optional<PlayerKey> Parse(std::string_view text);

    friend bool operator==(const PlayerKey&, const PlayerKey&) = default;
};

}  // namespace mobile
