/*
 * Checks Base64 in both directions against fixed vectors, then against growing byte arrays, and
 * last feeds Decode texts that it must refuse with nullopt. A text is accepted only in the exact
 * form Encode would produce.
 */
#include "game/profile/Base64.h"

#include <gtest/gtest.h>

namespace {

using game::Base64;

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    const std::pair<std::string_view, std::string_view> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "+/8="},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64::Encode(Bytes(plain)), encoded);
        EXPECT_EQ(Base64::Decode(encoded), Bytes(plain)) << encoded;
    }
}

TEST(Base64, EveryByteValueSurvivesARoundTrip) {
    std::vector<std::uint8_t> all;
    // The array grows by one byte a round, from 255 downwards and round again, so sizes 0 to 259
    // meet each padding case and the last ones hold each byte value. Size 4 must give (4 + 2) / 3
    // * 4 = 8 characters.
    for (int length = 0; length < 260; ++length) {
        const std::string text = Base64::Encode(all);
        EXPECT_EQ(text.size(), (all.size() + 2) / 3 * 4);
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        ASSERT_EQ(Base64::Decode(text), all) << text;
        all.push_back(static_cast<std::uint8_t>(255 - length));
    }
}

TEST(Base64, RejectsEverythingEncodeCannotHaveMade) {
    // Zh== has a valid length and alphabet, but h is 33 (100001) and the low four bits must be
    // zero when a single byte is encoded; g, 32, passes.
    const char* rejected[] = {
        "Zg",        // no padding
        "Zg=",       // short padding
        "Zm9vY",     // length not a multiple of 4
        "Zg==Zg==",  // padding in the middle
        "Z===",      // three '='
        "====",      //
        "=Zg=",      // padding first
        "Zm9v\n",    // line break
        "Zm 9v",     // space
        "Zm9-",      // URL-safe alphabet
        "Zm9_",      //
        "Zh==",      // bits under the padding set
        "Zm9=",      //
        "Zm\x80v",   // non-ASCII
    };
    for (const char* text : rejected) EXPECT_EQ(Base64::Decode(text), std::nullopt) << text;
}

}  // namespace
