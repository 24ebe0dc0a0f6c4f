#include "base/base64.h"

#include <array>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUELVO_BASE64_X86 1
#endif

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

std::optional<std::size_t> decodedSize(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    return (text.size() - padding) * 6 / 8;
}

namespace {

#ifdef QUELVO_BASE64_X86
// Thirty-two characters at a time into twenty-four bytes, while a whole block
// of input and 32 bytes of output room remain. Stops at the first block that
// holds anything outside the alphabet (the padding included) and gives how
// many characters it decoded; the four-at-a-time loop takes it from there and
// refuses what must be refused.
#define byte(value) _mm256_set1_epi8(static_cast<char>(value))
__attribute__((target("avx2"))) std::size_t decodeBlocksAvx2(const unsigned char* in,
                                                             std::size_t size, unsigned char* out,
                                                             std::size_t room) {
    // Lanes 2, 1, 0 of each 32-bit group hold a group's three bytes, high first.
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,
                                           2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    std::size_t i = 0;
    std::size_t o = 0;
    while (i + 32 <= size && o + 32 <= room) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        // Bytes from 0x80 up compare as negative and so fall in no range.
        const __m256i upper = _mm256_and_si256(_mm256_cmpgt_epi8(c, byte('A' - 1)),
                                               _mm256_cmpgt_epi8(byte('Z' + 1), c));
        const __m256i lower = _mm256_and_si256(_mm256_cmpgt_epi8(c, byte('a' - 1)),
                                               _mm256_cmpgt_epi8(byte('z' + 1), c));
        const __m256i digit = _mm256_and_si256(_mm256_cmpgt_epi8(c, byte('0' - 1)),
                                               _mm256_cmpgt_epi8(byte('9' + 1), c));
        const __m256i plus = _mm256_cmpeq_epi8(c, byte('+'));
        const __m256i slash = _mm256_cmpeq_epi8(c, byte('/'));
        const __m256i known = _mm256_or_si256(_mm256_or_si256(upper, lower),
                                              _mm256_or_si256(_mm256_or_si256(digit, plus), slash));
        if (static_cast<unsigned>(_mm256_movemask_epi8(known)) != 0xffffffffu) break;
        // Each character's six bits: its code moved by the offset of its range.
        const __m256i offset = _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(upper, byte(-'A')),
                            _mm256_and_si256(lower, byte(26 - 'a'))),
            _mm256_or_si256(_mm256_and_si256(digit, byte(52 - '0')),
                            _mm256_or_si256(_mm256_and_si256(plus, byte(62 - '+')),
                                            _mm256_and_si256(slash, byte(63 - '/')))));
        const __m256i sixes = _mm256_add_epi8(c, offset);
        // a,b,c,d -> (a<<6|b), (c<<6|d) -> a<<18|b<<12|c<<6|d in each 32-bit group.
        const __m256i twelves = _mm256_maddubs_epi16(sixes, _mm256_set1_epi32(0x01400140));
        const __m256i groups = _mm256_madd_epi16(twelves, _mm256_set1_epi32(0x00011000));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, order), join);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + o), bytes);
        i += 32;
        o += 24;
    }
    return i;
}
#undef byte

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
#endif

// Into `o`, which holds decodedSize(text) bytes: the sealed catalogue pages are
// tens of megabytes of Base64, read at every start. Whole blocks go through
// the vector road when the processor has one, the rest four characters at a
// time.
bool decodeWhole(std::string_view text, unsigned char* o) {
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    const std::size_t body = text.size() - padding;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
#ifdef QUELVO_BASE64_X86
    if (kHaveAvx2) {
        i = decodeBlocksAvx2(in, body, o, (text.size() - padding) * 6 / 8);
        o += i / 4 * 3;
    }
#endif
    unsigned char seen = 0;  // every looked-up value OR-ed: kInvalid shows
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
    if (!decodeWhole(text, out.data())) return std::nullopt;
    return out;
}

std::optional<std::string> decodeToString(std::string_view text) {
    const std::optional<std::size_t> size = decodedSize(text);
    if (!size) return std::nullopt;
    std::string out(*size, '\0');
    if (!decodeWhole(text, reinterpret_cast<unsigned char*>(out.data()))) return std::nullopt;
    return out;
}

bool decodeInto(std::string_view text, unsigned char* out) {
    return decodedSize(text) && decodeWhole(text, out);
}

}  // namespace base64
