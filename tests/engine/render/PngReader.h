/*
 * Turns a PNG file into RGBA bytes in memory. ReadPng loads the file and hands it to DecodePng,
 * which walks the chunks and joins the image data, unpacks that into filtered rows, then rebuilds
 * the pixels from top to bottom. The first fault sets `error` and ends the decoding, so callers
 * must look at `error` before using the rest.
 */
#pragma once
// Reads back the PNG files the game writes, for tests: checks the signature, every chunk's CRC, the zlib
// header and Adler-32, inflates stored deflate blocks (the only kind our writer emits) and undoes the
// per-row filters. Independent of the writer's code so it can catch its faults.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace render_test {

// After an error the size may already be set and `rgba` partly filled.
struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  ///< top row first
    std::string error;               ///< empty when the file decoded
};

inline std::uint32_t ReferenceCrc(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // The subtraction makes a mask of all ones when the low bit is set and zero otherwise, so
        // the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Bytes 1, 2 take a to 2 then 4 and b to 2 then 6, giving 0x00060004. Empty input gives 1.
inline std::uint32_t ReferenceAdler(const std::uint8_t* data, std::size_t size) {
    std::uint64_t a = 1;
    std::uint64_t b = 0;
    for (std::size_t i = 0; i < size; ++i) {
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return static_cast<std::uint32_t>((b << 16) | a);
}

// Reads four bytes, so the caller must have checked the range. The casts come before the shifts
// because a promoted byte is a signed int, which a shift by 24 could overflow.
inline std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

inline PngImage DecodePng(const std::vector<std::uint8_t>& file) {
    PngImage image;
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(kSignature, kSignature + 8, file.begin())) {
        image.error = "bad signature";
        return image;
    }
    std::vector<std::uint8_t> zlib;
    bool sawHeader = false;
    bool sawEnd = false;
    std::size_t at = 8;
    // Twelve bytes is the smallest chunk: length, type and CRC, four each, with no data.
    while (at + 12 <= file.size()) {
        const std::uint32_t length = Be32(&file[at]);
        if (at + 12 + length > file.size()) {
            image.error = "chunk past the end";
            return image;
        }
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const std::uint8_t* data = &file[at + 8];
        // The CRC covers the type and the data but not the length field.
        if (ReferenceCrc(&file[at + 4], 4 + length) != Be32(data + length)) {
            image.error = "bad CRC in " + type;
            return image;
        }
        if (type == "IHDR") {
            // The length is tested first, as the other tests read up to data[12]. Only 8-bit RGBA
            // without interlacing passes, which the four bytes per pixel below rely on.
            if (length != 13 || data[8] != 8 || data[9] != 6 || data[10] != 0 || data[11] != 0 || data[12] != 0) {
                image.error = "unsupported header";
                return image;
            }
            image.width = static_cast<int>(Be32(data));
            image.height = static_cast<int>(Be32(data + 4));
            sawHeader = true;
        } else if (type == "IDAT") {
            // The image data may be split over several chunks at arbitrary points, so it is joined
            // before being read.
            zlib.insert(zlib.end(), data, data + length);
        } else if (type == "IEND") {
            sawEnd = true;
            break;
        }
        at += 12 + length;
    }
    if (!sawHeader || !sawEnd) {
        image.error = "missing IHDR or IEND";
        return image;
    }
    // Six bytes are the two of the header and the four of the checksum. For example 0x78 0x01 is
    // 30721 = 31 * 991 and passes.
    if (zlib.size() < 6 || (zlib[0] & 0x0F) != 8 || ((zlib[0] << 8) | zlib[1]) % 31 != 0) {
        image.error = "bad zlib header";
        return image;
    }
    std::vector<std::uint8_t> raw;
    std::size_t p = 2;
    bool last = false;
    while (!last) {
        if (p + 5 > zlib.size()) {
            image.error = "truncated deflate";
            return image;
        }
        // Bit 0 marks the last block and the next two bits give its type, 0 being stored.
        last = (zlib[p] & 1) != 0;
        if (((zlib[p] >> 1) & 3) != 0) {
            image.error = "not a stored block";
            return image;
        }
        // These lengths are little-endian, unlike the other numbers in the file. The second is the
        // complement of the first: 5 pairs with 0xFFFA.
        const unsigned len = zlib[p + 1] | (zlib[p + 2] << 8);
        const unsigned nlen = zlib[p + 3] | (zlib[p + 4] << 8);
        if ((len ^ 0xFFFFu) != nlen || p + 5 + len > zlib.size()) {
            image.error = "bad stored block";
            return image;
        }
        raw.insert(raw.end(), zlib.begin() + static_cast<std::ptrdiff_t>(p + 5),
                   zlib.begin() + static_cast<std::ptrdiff_t>(p + 5 + len));
        p += 5 + len;
    }
    // The checksum covers the unpacked bytes and must be the very last thing in the stream.
    if (p + 4 != zlib.size() || Be32(&zlib[p]) != ReferenceAdler(raw.data(), raw.size())) {
        image.error = "bad Adler-32";
        return image;
    }
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    // Each row has one filter byte in front: a 2 by 2 image has rows of 8 bytes, so 18 raw bytes
    // become 16.
    if (raw.size() != (row + 1) * static_cast<std::size_t>(image.height)) {
        image.error = "wrong data size";
        return image;
    }
    image.rgba.resize(row * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t filter = raw[(row + 1) * static_cast<std::size_t>(y)];
        const std::uint8_t* in = &raw[(row + 1) * static_cast<std::size_t>(y) + 1];
        std::uint8_t* out = &image.rgba[row * static_cast<std::size_t>(y)];
        // Points into rows already decoded, so the rows must be handled from the top down.
        const std::uint8_t* up = y > 0 ? out - row : nullptr;
        for (std::size_t x = 0; x < row; ++x) {
            // Four bytes back is the same channel of the previous pixel. Neighbours outside the
            // image count as 0.
            const int left = x >= 4 ? out[x - 4] : 0;
            const int above = up ? up[x] : 0;
            const int corner = (up && x >= 4) ? up[x - 4] : 0;
            int predicted = 0;
            switch (filter) {
                case 0: predicted = 0; break;
                case 1: predicted = left; break;
                case 2: predicted = above; break;
                case 3: predicted = (left + above) / 2; break;
                // Picks the neighbour closest to left + above - corner, ties going to left, then
                // above. With left 10, above 20 and corner 12 the distances are 8, 2 and 6, so
                // above is taken.
                case 4: {
                    const int pa = std::abs(above - corner), pb = std::abs(left - corner),
                              pc = std::abs(left + above - 2 * corner);
                    predicted = (pa <= pb && pa <= pc) ? left : (pb <= pc ? above : corner);
                    break;
                }
                default: image.error = "bad filter"; return image;
            }
            // The sum wraps at 256 by design of the format: 200 + 100 gives 44.
            out[x] = static_cast<std::uint8_t>(in[x] + predicted);
        }
    }
    return image;
}

inline PngImage ReadPng(const std::string& path) {
    // Binary mode keeps line-ending bytes intact on Windows; the signature itself contains some.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        PngImage image;
        image.error = "cannot open " + path;
        return image;
    }
    return DecodePng(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
}

}  // namespace render_test
