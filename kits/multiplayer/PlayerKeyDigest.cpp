#include "kits/multiplayer/PlayerKeyDigest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace multiplayer {

KeyDigest DigestOf(const PlayerKeyBytes& key) {
    KeyDigest digest{};
    unsigned int length = 0;
    // Only an OpenSSL without SHA-256 fails here; a server that cannot tell keys apart must not start guessing.
    if (EVP_Digest(key.data(), key.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size())
        throw std::runtime_error("SHA-256 is not available");
    return digest;
}

}  // namespace multiplayer
