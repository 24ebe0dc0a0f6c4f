/*
 * Walks the text of one page with the single cursor m_p and throws CatalogPageError at the first
 * byte that breaks the rules. A caller runs arrayStart(), then nextItem(true), then alternates
 * item() or skipValue() with nextItem(false) until it returns false. item() reads an object's own
 * members and leaves nested values to value(), which checks them and keeps nothing. Texts come
 * back as views of the page or of the buffers in Fields, so the page must outlive them and the
 * next item() call replaces them.
 */
#include "catalog/page_reader.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// SSE2 belongs to every x86-64 processor, so skipPlain() needs no check at run time.
#define QUELVO_CATALOG_X86 1
#endif

CatalogPageError::CatalogPageError(std::size_t page, std::size_t byte)
    : std::invalid_argument("catalogue page " + std::to_string(page) + " is not a JSON array of items (byte " + std::to_string(byte) + ")"),
      m_page(page) {}

namespace catalog {

namespace {

// U+00E9 takes the second branch: 0xc0 | 3 and 0x80 | 0x29 give the bytes c3 a9. stringRest()
// passes no surrogates and nothing above U+10FFFF, so four bytes are enough.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

}  // namespace

void PageReader::arrayStart() {
    skipSpace();
    expect('[');
}

bool PageReader::nextItem(bool first) {
    skipSpace();
    if (m_p < m_end && *m_p == ']') {
        ++m_p;
        skipSpace();
        // Only white space may follow the closing bracket.
        if (m_p != m_end) fail();
        return false;
    }
    if (!first) {
        expect(',');  // an item must follow: "[1,]" is refused by item()
        skipSpace();
    }
    return true;
}

void PageReader::item(Fields& fields, Members* members) {
    // Only the views are emptied. The `decoded` buffers keep their memory for the next item.
    fields.title.text = fields.sku.text = fields.ean.text = {};
    if (members) {
        members->object = false;
        members->list.clear();
    }
    if (m_p >= m_end || *m_p != '{') {
        // An item that is no object is still checked in full, but leaves the fields empty and
        // `object` false.
        value(0);
        return;
    }
    if (members) members->object = true;
    ++m_p;
    skipSpace();
    if (m_p < m_end && *m_p == '}') {
        ++m_p;
        return;
    }
    for (;;) {
        skipSpace();
        const char* keyStart = m_p;
        const std::string_view key = stringView(m_key);
        const char* keyEnd = m_p;
        skipSpace();
        expect(':');
        skipSpace();
        const char* valueStart = m_p;
        Field* target = key == "title" ? &fields.title
                        : key == "sku" ? &fields.sku
                        : key == "ean" ? &fields.ean
                                       : nullptr;
        if (target) {
            // A repeated member: the last one counts.
            if (m_p < m_end && *m_p == '"') {
                target->text = stringView(target->decoded);
            } else if (m_p < m_end && (*m_p == '-' || (*m_p >= '0' && *m_p <= '9'))) {
                // A number keeps its spelling in the page: 1.50 stays "1.50".
                const char* start = m_p;
                number();
                target->text = std::string_view(start, static_cast<std::size_t>(m_p - start));
            } else {
                // Any other kind counts as absent and also wipes an earlier text:
                // {"sku":"A","sku":null} ends with an empty sku.
                value(1);
                target->text = {};
            }
        } else {
            value(1);
        }
        if (members) {
            // Both ends were taken before white space was skipped, so `"sku" : 12 ,` is listed as
            // `"sku"` and `12`. Repeated members are each listed.
            members->list.push_back(Member{std::string_view(keyStart, static_cast<std::size_t>(keyEnd - keyStart)),
                                           std::string_view(valueStart, static_cast<std::size_t>(m_p - valueStart))});
        }
        skipSpace();
        if (m_p < m_end && *m_p == ',') {
            ++m_p;
            continue;
        }
        expect('}');
        return;
    }
}

// The byte reported is where the cursor stands, which after a bad escape letter or hex digit is
// one past it.
[[noreturn]] void PageReader::fail() const {
    throw CatalogPageError(m_page, offset());
}

// The small steps below run for every byte of a 40 MB catalogue. Marked
// inline so that the compiler folds them into the loops that call them;
// without it index building took about a quarter longer.
inline void PageReader::expect(char c) {
    if (m_p >= m_end || *m_p != c) fail();
    ++m_p;
}

inline void PageReader::skipSpace() {
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
}

// What follows the word is left to the caller: "truex" passes here and fails at the x, where a
// comma or bracket is due.
inline void PageReader::literal(const char* word) {
    const std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0) fail();
    m_p += n;
}

inline void PageReader::digits() {
    if (m_p >= m_end || *m_p < '0' || *m_p > '9') fail();
    while (m_p < m_end && *m_p >= '0' && *m_p <= '9') ++m_p;
}

// The caller has already seen a minus sign or a digit, so the first read needs no bounds check.
// After a leading 0 no further digit is taken: "012" stops at the 1, which the caller then
// refuses.
inline void PageReader::number() {
    if (*m_p == '-') ++m_p;
    if (m_p < m_end && *m_p == '0') {
        ++m_p;
    } else {
        digits();
    }
    if (m_p < m_end && *m_p == '.') {
        ++m_p;
        digits();
    }
    if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
        ++m_p;
        if (m_p < m_end && (*m_p == '+' || *m_p == '-')) ++m_p;
        digits();
    }
}

inline unsigned PageReader::hex4() {
    if (m_end - m_p < 4) fail();
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = *m_p++;
        v <<= 4;
        if (c >= '0' && c <= '9') {
            v |= static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            v |= static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            v |= static_cast<unsigned>(c - 'A' + 10);
        } else {
            fail();
        }
    }
    return v;
}

// Moves past the characters of a string that stand for themselves: all
// but the quote, the backslash and control characters.
inline void PageReader::skipPlain() {
#ifdef QUELVO_CATALOG_X86
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1f);
    // A block is loaded only while 16 bytes remain, so the load never reaches past the page.
    while (m_end - m_p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_p));
        // The larger of a byte and 0x1f equals 0x1f just when the byte is a control character. The
        // unsigned maximum matters: in a signed comparison UTF-8 bytes from 0x80 up would be
        // negative and look like control characters.
        const __m128i stop =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                         _mm_cmpeq_epi8(_mm_max_epu8(v, control), control));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
        if (mask != 0) {
            // Bit i of the mask stands for byte i, so the lowest set bit is the first stop: mask
            // 0x20 moves the cursor by 5. A zero mask must not get here, as the count is undefined
            // for it.
            m_p += __builtin_ctz(mask);
            return;
        }
        m_p += 16;
    }
#endif
    // Handles the last bytes, under 16, or the whole run where there is no SSE2. It may stop at
    // m_end, so callers test that before reading.
    while (m_p < m_end && *m_p != '"' && *m_p != '\\' &&
           static_cast<unsigned char>(*m_p) >= 0x20)
        ++m_p;
}

// A string's text: a view of the page when it holds no escape, otherwise
// decoded into `decoded` and a view of that.
inline std::string_view PageReader::stringView(std::string& decoded) {
    expect('"');
    const char* start = m_p;
    skipPlain();
    if (m_p < m_end && *m_p == '"') {
        ++m_p;
        return std::string_view(start, static_cast<std::size_t>(m_p - 1 - start));
    }
    // An escape, a control character or the end of the page leads here. The plain start is copied,
    // replacing the buffer's old text, and stringRest() decodes or refuses the rest.
    decoded.assign(start, m_p);
    stringRest(&decoded);
    return decoded;
}

// A string whose text nobody needs.
inline void PageReader::skipString() {
    expect('"');
    stringRest(nullptr);
}

// The rest of a string up to and past its closing quote; its decoded text
// is appended to `out` when given.
inline void PageReader::stringRest(std::string* out) {
    for (;;) {
        const char* run = m_p;
        skipPlain();
        if (out) out->append(run, m_p);
        // After this test only a quote or a backslash can be under the cursor.
        if (m_p >= m_end || static_cast<unsigned char>(*m_p) < 0x20) fail();
        if (*m_p == '"') {
            ++m_p;
            return;
        }
        ++m_p;  // backslash
        if (m_p >= m_end) fail();
        const char e = *m_p++;
        char32_t cp = 0;
        switch (e) {
            case '"': cp = '"'; break;
            case '\\': cp = '\\'; break;
            case '/': cp = '/'; break;
            case 'b': cp = '\b'; break;
            case 'f': cp = '\f'; break;
            case 'n': cp = '\n'; break;
            case 'r': cp = '\r'; break;
            case 't': cp = '\t'; break;
            case 'u': {
                cp = hex4();
                if (cp >= 0xd800 && cp < 0xdc00 && m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                    const char* save = m_p;
                    m_p += 2;
                    const char32_t low = hex4();
                    if (low >= 0xdc00 && low < 0xe000) {
                        cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
                    } else {
                        m_p = save;
                    }
                }
                if (cp >= 0xd800 && cp < 0xe000) cp = 0xfffd;  // a lone surrogate
                break;
            }
            default: fail();
        }
        if (out) appendUtf8(*out, cp);
    }
}

// The cursor must stand on the value's first character, since leading white space is not skipped
// here.
void PageReader::value(int depth) {
    // The limit bounds the recursion, so a deeply nested page ends in an error and not in a stack
    // overflow. Values at depth 256 still pass.
    if (depth > kMaxDepth || m_p >= m_end) fail();
    switch (*m_p) {
        case '"':
            skipString();
            return;
        case 't': literal("true"); return;
        case 'f': literal("false"); return;
        case 'n': literal("null"); return;
        case '[': {
            ++m_p;
            skipSpace();
            if (m_p < m_end && *m_p == ']') {
                ++m_p;
                return;
            }
            for (;;) {
                skipSpace();
                // After a comma a value is required, so "[1,]" fails here on the bracket. That is
                // why the empty array is handled before the loop.
                value(depth + 1);
                skipSpace();
                if (m_p < m_end && *m_p == ',') {
                    ++m_p;
                    continue;
                }
                expect(']');
                return;
            }
        }
        case '{': {
            ++m_p;
            skipSpace();
            if (m_p < m_end && *m_p == '}') {
                ++m_p;
                return;
            }
            for (;;) {
                skipSpace();
                skipString();
                skipSpace();
                expect(':');
                skipSpace();
                value(depth + 1);
                skipSpace();
                if (m_p < m_end && *m_p == ',') {
                    ++m_p;
                    continue;
                }
                expect('}');
                return;
            }
        }
        default:
            if (*m_p == '-' || (*m_p >= '0' && *m_p <= '9')) {
                number();
                return;
            }
            fail();
    }
}

}  // namespace catalog
