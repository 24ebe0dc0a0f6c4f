#include "engine/base64.h"

#include <array>

namespace base64 {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<signed char, 256> makeTable() {
    std::array<signed char, 256> table{};
    for (auto& entry : table) entry = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return table;
}

constexpr std::array<signed char, 256> kTable = makeTable();

}  // namespace

std::string encode(const unsigned char* data, std::size_t size) {
    std::string out;
    out.resize((size + 2) / 3 * 4);
    std::size_t o = 0;
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned v = (unsigned(data[i]) << 16) | (unsigned(data[i + 1]) << 8) | data[i + 2];
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = kAlphabet[v & 63];
    }
    const std::size_t rest = size - i;
    if (rest == 1) {
        const unsigned v = unsigned(data[i]) << 16;
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = '=';
        out[o++] = '=';
    } else if (rest == 2) {
        const unsigned v = (unsigned(data[i]) << 16) | (unsigned(data[i + 1]) << 8);
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = '=';
    }
    return out;
}

std::optional<std::vector<unsigned char>> decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    std::vector<unsigned char> out;
    out.reserve(text.size() / 4 * 3);
    const std::size_t body = text.size() - padding;
    unsigned v = 0;
    int bits = 0;
    for (std::size_t i = 0; i < body; ++i) {
        const signed char d = kTable[static_cast<unsigned char>(text[i])];
        if (d < 0) return std::nullopt;
        v = (v << 6) | unsigned(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<unsigned char>((v >> bits) & 0xFF));
        }
    }
    // The bits left over by padding must be zero, or the text was not produced
    // by an encoder (two texts would decode to the same bytes).
    if (bits > 0 && (v & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

}  // namespace base64
