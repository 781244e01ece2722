#pragma once
// Writes RGBA8 images as PNG files without a compression library: the image data goes into stored
// (uncompressed) deflate blocks, which every PNG reader accepts. Used for screenshots.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class PngWriter {
public:
    /// The PNG file bytes of a width x height RGBA8 image given top row first; empty if the size is invalid.
    static std::vector<std::uint8_t> Encode(const std::uint8_t* rgba, int width, int height);
    /// Encode and write to path; logs and returns false on an invalid image or a failed write.
    static bool Write(const std::string& path, const std::uint8_t* rgba, int width, int height);

    /// CRC-32 (ISO 3309, as PNG chunks use), continuing from a previous value (0 to start).
    static std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t previous = 0);
    /// Adler-32 (as zlib streams end with), continuing from a previous value (1 to start).
    static std::uint32_t Adler32(const std::uint8_t* data, std::size_t size, std::uint32_t previous = 1);
};

}  // namespace engine
