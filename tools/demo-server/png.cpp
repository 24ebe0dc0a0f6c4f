/*
 * Builds whole PNG files in memory from a function that gives each pixel's colour. encodePng
 * gathers the rows, wraps them in a zlib stream with its Adler-32 sum, and puts that between the
 * header and end chunks, each with its own CRC. The two pictures differ only in size and pixel
 * function.
 */
#include "png.h"

#include <algorithm>
#include <cstdint>

namespace demo {

namespace {

std::uint32_t crc32(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        // The subtraction gives all ones when the low bit is 1 and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putU32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void chunk(std::string& png, const char* type, const std::string& data) {
    putU32(png, static_cast<std::uint32_t>(data.size()));
    // The length counts data alone, while the checksum covers the type as well.
    const std::string body = std::string(type, 4) + data;
    png += body;
    putU32(png, crc32(body));
}

}  // namespace

std::string encodePng(int width, int height, const std::function<Rgb(int x, int y)>& pixel) {
    std::string raw;
    raw.reserve(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * 3));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            const Rgb rgb = pixel(x, y);
            raw.append(reinterpret_cast<const char*>(rgb.data()), 3);
        }
    }
    std::string zlib = "\x78\x01";
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block's length has 16 bits, so longer data is cut at 65535 and only the final block
    // gets the flag 1. An article picture has 96 × (1 + 96 × 3) = 27744 bytes and fits in one.
    for (size_t at = 0; at < raw.size(); at += 65535) {
        const size_t len = std::min<size_t>(65535, raw.size() - at);
        zlib.push_back(at + len == raw.size() ? 1 : 0);
        zlib.push_back(static_cast<char>(len & 0xFF));
        zlib.push_back(static_cast<char>(len >> 8));
        // The format repeats the length with its bits inverted, low byte first.
        zlib.push_back(static_cast<char>(~len & 0xFF));
        zlib.push_back(static_cast<char>((~len >> 8) & 0xFF));
        zlib += raw.substr(at, len);
    }
    putU32(zlib, (b << 16) | a);
    std::string header;
    putU32(header, static_cast<std::uint32_t>(width));
    putU32(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", zlib);
    chunk(png, "IEND", "");
    return png;
}

std::string parcelPng() {
    return encodePng(64, 48, [](int x, int y) {
        const bool box = x > 12 && x < 52 && y > 10 && y < 40;
        const bool tape = box && (x > 29 && x < 35);
        return tape ? Rgb{240, 220, 160} : box ? Rgb{180, 120, 60} : Rgb{230, 236, 245};
    });
}

std::string articlePng(const std::string& name) {
    // Soft shop colours, picked by the name's checksum.
    static const Rgb kColours[] = {{214, 96, 77},  {92, 148, 110}, {76, 120, 176}, {224, 168, 64},
                                   {150, 104, 170}, {70, 150, 160}, {196, 120, 150}, {128, 136, 72}};
    const Rgb base = kColours[crc32(name) % (sizeof kColours / sizeof kColours[0])];
    // Two parts white to one of the base: a channel of 214 becomes (214 + 510) / 3 = 241.
    const Rgb light{static_cast<unsigned char>((base[0] + 255 * 2) / 3), static_cast<unsigned char>((base[1] + 255 * 2) / 3),
                    static_cast<unsigned char>((base[2] + 255 * 2) / 3)};
    constexpr int kSide = 96;
    return encodePng(kSide, kSide, [&](int x, int y) {
        // A rounded tile on white, crossed by a lighter band.
        const int dx = std::max({0, 14 - x, x - (kSide - 15)});
        const int dy = std::max({0, 14 - y, y - (kSide - 15)});
        // dx and dy are zero except near the edges, so the circle test cuts only the corners: (5,
        // 5) gives 81 + 81 = 162 and stays white.
        if (x < 4 || y < 4 || x >= kSide - 4 || y >= kSide - 4 || dx * dx + dy * dy > 100) return Rgb{255, 255, 255};
        return (y > 54 && y < 70) ? light : base;
    });
}

}  // namespace demo
