/*
 * Checks the PNG encoder from both ends: its two checksums against known values and a reference
 * sum, and its output by decoding it again with the test-side reader and comparing the pixels.
 * Pattern supplies the synthetic RGBA image for the tests that encode. The later tests cover a
 * damaged byte, refused input and files on disk, with a temporary folder per test.
 */
#include "engine/render/PngWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "tests/engine/render/PngReader.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using engine::PngWriter;

// Rows are tightly packed, four bytes to a pixel. The channels depend on x and y in different
// ways, so mixed-up rows, columns or channels would not compare equal. Pixel (2, 1) is 15, 13, 3,
// 253; larger values wrap at 256, so red at (299, 0) is 2093 mod 256 = 45.
std::vector<std::uint8_t> Pattern(int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 7 + y);
            p[1] = static_cast<std::uint8_t>(y * 13);
            p[2] = static_cast<std::uint8_t>(x ^ y);
            p[3] = static_cast<std::uint8_t>(255 - x);
        }
    return rgba;
}

TEST(PngWriter, ChecksumsMatchPublishedValues) {
    const auto* digits = reinterpret_cast<const std::uint8_t*>("123456789");
    EXPECT_EQ(PngWriter::Crc32(digits, 9), 0xCBF43926u);
    const auto* word = reinterpret_cast<const std::uint8_t*>("Wikipedia");
    EXPECT_EQ(PngWriter::Adler32(word, 9), 0x11E60398u);
    // Continuing a checksum over two pieces gives the checksum of the whole.
    EXPECT_EQ(PngWriter::Crc32(digits + 4, 5, PngWriter::Crc32(digits, 4)), 0xCBF43926u);
    // The third argument is the checksum so far: "Wik" first, then "ipedia" continued from it.
    EXPECT_EQ(PngWriter::Adler32(word + 3, 6, PngWriter::Adler32(word, 3)), 0x11E60398u);
}

TEST(PngWriter, AdlerStaysExactOverLongRuns) {
    // Long runs of 0xFF overflow a naive 32-bit sum if the modulo is taken too rarely.
    const std::vector<std::uint8_t> ones(200000, 0xFF);
    // With 200,000 bytes of 255 the plain byte sum reaches only 51 million, but the sum of the
    // running sums would reach about 5.1e12, far beyond 32 bits.
    EXPECT_EQ(PngWriter::Adler32(ones.data(), ones.size()), render_test::ReferenceAdler(ones.data(), ones.size()));
}

TEST(PngWriter, ImagesDecodeBackToTheSamePixels) {
    // Sizes: one pixel; a row; and one whose data spans several 64 KiB stored blocks.
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{1, 1}, Case{37, 1}, Case{300, 200}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto rgba = Pattern(c.width, c.height);
        const auto png = PngWriter::Encode(rgba.data(), c.width, c.height);
        const render_test::PngImage image = render_test::DecodePng(png);
        // Stops here on a decoding error, because the size and pixels of a failed image say
        // nothing.
        ASSERT_EQ(image.error, "");
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.rgba, rgba);
    }
}

TEST(PngWriter, CorruptedByteIsCaughtByTheChunkCrc) {
    const auto rgba = Pattern(8, 8);
    auto png = PngWriter::Encode(rgba.data(), 8, 8);
    // XOR with a single bit is sure to change the byte, whatever it held.
    png[png.size() / 2] ^= 0x40;
    EXPECT_NE(render_test::DecodePng(png).error, "");
}

TEST(PngWriter, InvalidImagesAreRefusedAndLogged) {
    testing_support::LogCapture log;
    testing_support::TempDir dir;
    const auto rgba = Pattern(4, 4);
    // The pixel buffer is valid here, so the refusal can come only from the size.
    EXPECT_TRUE(PngWriter::Encode(rgba.data(), 0, 4).empty());
    EXPECT_TRUE(PngWriter::Encode(rgba.data(), 4, -1).empty());
    EXPECT_TRUE(PngWriter::Encode(nullptr, 4, 4).empty());
    EXPECT_FALSE(PngWriter::Write((dir / "none.png").string(), nullptr, 4, 4));
    // A refused image must not leave an empty or partial file behind either.
    EXPECT_FALSE(std::filesystem::exists(dir / "none.png"));
    // The folder "missing" is not created, so the file cannot be opened although the image itself
    // is fine.
    const std::string unwritable = (dir / "missing" / "shot.png").string();
    EXPECT_FALSE(PngWriter::Write(unwritable, rgba.data(), 4, 4));
    EXPECT_TRUE(engine::Log::Contains("Cannot write screenshot " + unwritable));
}

TEST(PngWriter, WrittenFileDecodes) {
    testing_support::TempDir dir;
    const auto rgba = Pattern(16, 9);
    const std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(PngWriter::Write(path, rgba.data(), 16, 9));
    const render_test::PngImage image = render_test::ReadPng(path);
    ASSERT_EQ(image.error, "");
    EXPECT_EQ(image.rgba, rgba);
}

}  // namespace
