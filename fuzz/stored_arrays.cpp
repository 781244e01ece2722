// The integer-array and colour preferences read back from any stored text: damaged values give the documented
// defaults without fault, and a value that reads as an array is exactly what storing that array writes.

#include <bit>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/prefs/PreferenceStore.h"
#include "fuzz/FuzzTarget.h"
#include "game/profile/Base64.h"
#include "game/profile/PreferenceStoreX.h"

namespace {

using engine::PreferenceStore;
using game::PreferenceStoreX;

// Compares bit patterns because float equality would reject a NaN that came back intact and accept
// -0.0 in place of 0.0.
bool SameBits(const engine::Color& a, const engine::Color& b) {
    return std::bit_cast<std::uint32_t>(a.r) == std::bit_cast<std::uint32_t>(b.r) &&
           std::bit_cast<std::uint32_t>(a.g) == std::bit_cast<std::uint32_t>(b.g) &&
           std::bit_cast<std::uint32_t>(a.b) == std::bit_cast<std::uint32_t>(b.b) &&
           std::bit_cast<std::uint32_t>(a.a) == std::bit_cast<std::uint32_t>(b.a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzRuntime();
    // Runs once per process. The backend then stays, and each input overwrites the same keys.
    static const bool ready = [] {
        engine::Log::SetEchoToStderr(false);
        PreferenceStore::UseBackend(std::make_unique<engine::MemoryPreferenceBackend>());
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(PreferenceStore::SetString("Stored", text));

    const std::vector<std::int32_t> values = PreferenceStoreX::GetIntArray("Stored");
    const auto bytes = game::Base64::Decode(text);
    // Works out from the raw bytes what GetIntArray should find: a first byte of 1, then whole
    // groups of four. Nine bytes mean two values, eight mean none, and a lone 1 is a valid empty
    // array. The emptiness test must come first, as it guards both the index and the subtraction.
    const bool intArray = bytes && !bytes->empty() && (*bytes)[0] == 1 && (bytes->size() - 1) % 4 == 0;
    if (intArray) {
        FUZZ_CHECK(values.size() == (bytes->size() - 1) / 4);
        FUZZ_CHECK(PreferenceStoreX::SetIntArray("Again", values));
        FUZZ_CHECK(PreferenceStore::GetString("Again") == text);
    } else {
        FUZZ_CHECK(values.empty());
    }

    // The channels are distinct and not zero, so a fallback returned for a damaged value fails the
    // check below.
    const engine::Color fallback{0.25f, 0.5f, 0.75f, 1.0f};
    const engine::Color color = PreferenceStoreX::GetColor("Stored", fallback);
    // Seventeen is the first byte plus four floats of four bytes. Longer arrays such as 21 bytes
    // also count, so the round trip compares the colour and not the text.
    const bool colour = bytes && bytes->size() >= 17 && (*bytes)[0] == 0 && (bytes->size() - 1) % 4 == 0;
    if (colour) {
        FUZZ_CHECK(PreferenceStoreX::SetColor("Again", color));
        FUZZ_CHECK(SameBits(PreferenceStoreX::GetColor("Again", fallback), color));
    } else {
        FUZZ_CHECK(SameBits(color, engine::Color{}));  // unreadable or too short: (0, 0, 0, 0)
    }
    engine::Log::ClearMemory();  // every damaged value logs a line
    return 0;
}
