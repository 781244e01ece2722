#include "kits/multiplayer/PlayerNames.h"

#include "engine/core/Log.h"

namespace multiplayer {
namespace {

constexpr const char* kTag = "rooms";

// Every byte is looked at whatever the first difference, so the time an answer takes tells nothing of the key.
bool SameKey(const KeyDigest& a, const KeyDigest& b) {
    std::uint8_t difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<std::uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace

PlayerNames::Claim PlayerNames::ClaimFor(const std::string& name, const KeyDigest& key) {
    if (name.empty()) return Claim::Held;
    if (const auto it = held.find(name); it != held.end()) return SameKey(it->second, key) ? Claim::Held : Claim::Taken;
    if (!leaderboard) {
        held.emplace(name, key);
        return Claim::Held;
    }
    if (const std::optional<KeyDigest> owner = leaderboard->KeyOf(name))
        return SameKey(*owner, key) ? Claim::Held : Claim::Taken;
    const std::optional<std::uint64_t> ticket = leaderboard->QueueClaim(name, key);
    if (!ticket) return Claim::Busy;
    held.emplace(name, key);
    waiting.emplace(*ticket, name);
    return Claim::Held;
}

bool PlayerNames::Settle(const WrittenScore& written) {
    const auto it = waiting.find(written.ticket);
    if (it == waiting.end()) return false;
    // From here on the file answers for the name, whichever key it took.
    if (!written.stored) engine::Log::Warning(kTag, "the claim of the name \"" + it->second + "\" was not stored");
    held.erase(it->second);
    waiting.erase(it);
    return true;
}

}  // namespace multiplayer
