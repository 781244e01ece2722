/*
 * Turns RGBA pixels into a PNG in memory and saves it. Encode puts a filter byte before each row,
 * wraps the rows in a zlib stream of stored blocks and packs that into chunks; Write sends the
 * bytes to disk and takes an empty result from Encode as an invalid image. Chunks end with a Crc32
 * and the zlib stream with an Adler32.
 */
#include "engine/render/PngWriter.h"

#include <array>
#include <cstdio>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Entry n is the CRC remainder of the single byte n, worked out lowest bit first at compile time,
// so Crc32 needs one lookup per byte.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr auto kCrcTable = MakeCrcTable();

// High byte first, as PNG and the zlib trailer require: 258 becomes 00 00 01 02.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void PutChunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    // An index rather than a pointer, because the inserts may reallocate `out`. The CRC covers
    // type and data but not the length.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutU32(out, PngWriter::Crc32(out.data() + typeAt, 4 + data.size()));
}

}  // namespace

std::uint32_t PngWriter::Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t previous) {
    // Undoes the final inversion of the previous call, so data can be checksummed in pieces; a
    // previous value of 0 gives the all-ones start.
    std::uint32_t c = previous ^ 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t PngWriter::Adler32(const std::uint8_t* data, std::size_t size, std::uint32_t previous) {
    constexpr std::uint32_t kMod = 65521;
    std::uint32_t a = previous & 0xFFFFu;
    std::uint32_t b = previous >> 16;
    // 5552 bytes is the longest run whose sums cannot overflow 32 bits before the modulo.
    while (size > 0) {
        const std::size_t run = size < 5552 ? size : 5552;
        for (std::size_t i = 0; i < run; ++i) {
            a += data[i];
            b += a;
        }
        a %= kMod;
        b %= kMod;
        data += run;
        size -= run;
    }
    // The single byte 97 from the default start gives a = 1 + 97 = 98 and b = 0 + 98 = 98, so
    // 0x00620062.
    return (b << 16) | a;
}

std::vector<std::uint8_t> PngWriter::Encode(const std::uint8_t* rgba, int width, int height) {
    // Limits keep every length inside the 31 bits PNG allows and the allocation reasonable.
    constexpr int kMaxSide = 16384;
    if (rgba == nullptr || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return {};

    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // Each row starts with its filter byte (0: none).
    std::vector<std::uint8_t> raw;
    raw.reserve((rowBytes + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const std::uint8_t* row = rgba + rowBytes * static_cast<std::size_t>(y);
        raw.insert(raw.end(), row, row + rowBytes);
    }

    // zlib stream: header (deflate, 32K window, no dictionary, check bits), stored blocks, Adler-32.
    constexpr std::size_t kMaxStored = 65535;
    std::vector<std::uint8_t> zlib;
    // Five header bytes per full block; the 16 covers the last block's header, the 2-byte zlib
    // header and the 4-byte Adler-32.
    zlib.reserve(raw.size() + raw.size() / kMaxStored * 5 + 16);
    zlib.push_back(0x78);
    zlib.push_back(0x01);
    std::size_t offset = 0;
    do {
        const std::size_t len = raw.size() - offset < kMaxStored ? raw.size() - offset : kMaxStored;
        const bool last = offset + len == raw.size();
        // Length and its complement follow, low byte first, unlike PutU32. A 2 x 2 image has 18
        // raw bytes and makes one block headed 01 12 00 ED FF. Exactly 65535 bytes also end in
        // their first block, with no empty one after it.
        zlib.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
        zlib.push_back(static_cast<std::uint8_t>(len));
        zlib.push_back(static_cast<std::uint8_t>(len >> 8));
        zlib.push_back(static_cast<std::uint8_t>(~len));
        zlib.push_back(static_cast<std::uint8_t>(~len >> 8));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
                    raw.begin() + static_cast<std::ptrdiff_t>(offset + len));
        offset += len;
    } while (offset < raw.size());
    PutU32(zlib, Adler32(raw.data(), raw.size()));

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutU32(header, static_cast<std::uint32_t>(width));
    PutU32(header, static_cast<std::uint32_t>(height));
    header.push_back(8);  // bits per channel
    header.push_back(6);  // colour type: RGBA
    header.push_back(0);  // compression: deflate
    header.push_back(0);  // filter method
    header.push_back(0);  // no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", zlib);
    // No data: a zero length, the type and its CRC, 12 bytes in all.
    PutChunk(png, "IEND", {});
    return png;
}

bool PngWriter::Write(const std::string& path, const std::uint8_t* rgba, int width, int height) {
    const std::vector<std::uint8_t> png = Encode(rgba, width, height);
    if (png.empty()) {
        Log::Error("render", "Screenshot has no valid image: " + path);
        return false;
    }
    // Binary mode, or Windows would write each \n byte as \r\n and break the file.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        Log::Error("render", "Cannot write screenshot " + path);
        return false;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // fwrite may only fill a buffer, so a full disk can first show here. It runs after a short
    // write too, to free the handle.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        Log::Error("render", "Cannot write screenshot " + path);
        return false;
    }
    return true;
}

}  // namespace engine
