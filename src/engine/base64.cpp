#include "engine/base64.h"

#include <array>

namespace base64 {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each character's six bits, or kInvalid for a character outside the alphabet.
constexpr unsigned char kInvalid = 0x80;

constexpr std::array<unsigned char, 256> makeTable() {
    std::array<unsigned char, 256> table{};
    for (auto& entry : table) entry = kInvalid;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    return table;
}

constexpr std::array<unsigned char, 256> kTable = makeTable();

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

namespace {

// The number of bytes `text` decodes to, or nothing when its length or
// padding cannot be an encoder's.
std::optional<std::size_t> decodedSize(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    return (text.size() - padding) * 6 / 8;
}

// Four characters at a time into `o`, which holds decodedSize(text) bytes: the
// sealed catalogue pages are tens of megabytes of Base64, read at every start.
bool decodeInto(std::string_view text, unsigned char* o) {
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    const std::size_t body = text.size() - padding;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    unsigned char seen = 0;  // every looked-up value OR-ed: kInvalid shows
    std::size_t i = 0;
    for (; i + 4 <= body; i += 4) {
        const unsigned a = kTable[in[i]], b = kTable[in[i + 1]], c = kTable[in[i + 2]], d = kTable[in[i + 3]];
        seen |= static_cast<unsigned char>(a | b | c | d);
        const unsigned v = (a << 18) | (b << 12) | (c << 6) | d;
        *o++ = static_cast<unsigned char>(v >> 16);
        *o++ = static_cast<unsigned char>(v >> 8);
        *o++ = static_cast<unsigned char>(v);
    }
    // Before padding: two characters give one byte, three give two. The bits
    // they leave over must be zero, or the text was not produced by an encoder
    // (two texts would decode to the same bytes).
    const std::size_t rest = body - i;
    if (rest == 2) {
        const unsigned a = kTable[in[i]], b = kTable[in[i + 1]];
        seen |= static_cast<unsigned char>(a | b);
        if ((b & 0x0F) != 0) return false;
        *o++ = static_cast<unsigned char>((a << 2) | (b >> 4));
    } else if (rest == 3) {
        const unsigned a = kTable[in[i]], b = kTable[in[i + 1]], c = kTable[in[i + 2]];
        seen |= static_cast<unsigned char>(a | b | c);
        if ((c & 0x03) != 0) return false;
        const unsigned v = (a << 10) | (b << 4) | (c >> 2);
        *o++ = static_cast<unsigned char>(v >> 8);
        *o++ = static_cast<unsigned char>(v);
    } else if (rest != 0) {
        return false;
    }
    return (seen & kInvalid) == 0;
}

}  // namespace

std::optional<std::vector<unsigned char>> decode(std::string_view text) {
    const std::optional<std::size_t> size = decodedSize(text);
    if (!size) return std::nullopt;
    std::vector<unsigned char> out(*size);
    if (!decodeInto(text, out.data())) return std::nullopt;
    return out;
}

std::optional<std::string> decodeToString(std::string_view text) {
    const std::optional<std::size_t> size = decodedSize(text);
    if (!size) return std::nullopt;
    std::string out(*size, '\0');
    if (!decodeInto(text, reinterpret_cast<unsigned char*>(out.data()))) return std::nullopt;
    return out;
}

}  // namespace base64
