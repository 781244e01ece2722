#pragma once
// What a room server keeps of a player key: its SHA-256 digest. The server compares digests, so its file never
// holds a key a reader of the file could greet with.

#include <array>
#include <cstdint>

#include "kits/multiplayer/Protocol.h"

namespace multiplayer {

using KeyDigest = std::array<std::uint8_t, 32>;

/// The SHA-256 digest of a greeting's key. The key is 128 random bits, so a plain digest is enough: there is
/// nothing to guess that a salt or a slow hash would protect.
KeyDigest DigestOf(const PlayerKeyBytes& key);

}  // namespace multiplayer
