// Base64 of the array preferences: the decoder takes any text without fault, and it is strict both ways.

#include <string>
#include <string_view>

#include "fuzz/FuzzTarget.h"
#include "game/profile/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzRuntime();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A text is accepted only as exactly what encoding its bytes gives, so no two texts mean the same bytes.
    if (const auto bytes = game::Base64::Decode(text)) FUZZ_CHECK(game::Base64::Encode(*bytes) == text);
    // Any bytes come back from their encoding as they were.
    const std::string encoded = game::Base64::Encode({data, size});
    const auto decoded = game::Base64::Decode(encoded);
    FUZZ_CHECK(decoded && decoded->size() == size && std::equal(decoded->begin(), decoded->end(), data));
    return 0;
}
