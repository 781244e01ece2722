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

PlayerNames::Answer PlayerNames::ClaimFor(const std::string& name, const KeyDigest& key) {
    if (name.empty()) return {Claim::Held};
    if (const auto it = held.find(name); it != held.end()) return {SameKey(it->second, key) ? Claim::Held : Claim::Taken};
    if (!leaderboard) {
        held.emplace(name, key);
        return {Claim::Held};
    }
    const NameOwner owner = leaderboard->OwnerOf(name);
    if (owner.known == NameOwner::Known::Held) return {SameKey(owner.key, key) ? Claim::Held : Claim::Taken};
    const std::optional<std::uint64_t> ticket = leaderboard->QueueNameClaim(name, key);
    if (!ticket) return {Claim::Busy};
    waiting.emplace(*ticket, name);
    if (owner.known == NameOwner::Known::Unknown) return {Claim::Waiting, *ticket};
    held.emplace(name, key);
    return {Claim::Held};
}

std::optional<bool> PlayerNames::Settle(const WrittenScore& written) {
    const auto it = waiting.find(written.ticket);
    if (it == waiting.end()) return std::nullopt;
    // From here on the store answers for the name, whichever key it took.
    const auto heldHere = held.find(it->second);
    if (!written.stored && heldHere != held.end())
        engine::Log::Warning(kTag, "the claim of the name \"" + it->second + "\" was not stored");
    if (heldHere != held.end()) held.erase(heldHere);
    waiting.erase(it);
    return written.stored;
}

}  // namespace multiplayer
